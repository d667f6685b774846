/*
 * Declares the page script, which main places after its window.loadCalls and
 * window.loadSkipMessages assignments.
 */
#pragma once
#include <string_view>
namespace load_tests {
std::string_view PageJS();
}
