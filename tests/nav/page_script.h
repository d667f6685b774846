/*
 * Declares the page script that Configuration copies into JS, whether or not an origin is allowed.
 */
#pragma once
#include <string_view>
namespace nav_tests {
std::string_view PageJS();
}
