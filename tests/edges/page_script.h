/*
 * Declares the page script as a view, which main copies into the JS setting.
 */
#pragma once
#include <string_view>
namespace edges_tests {
std::string_view PageJS();
}
