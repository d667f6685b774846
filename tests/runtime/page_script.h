/*
 * Declares the page script as a view; main makes an owning string of it for CreateApp.
 */
#pragma once
#include <string_view>
namespace runtime_tests {
std::string_view PageJS();
}
