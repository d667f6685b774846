/*
 * Hands out script text as a view, which owns no characters.
 */
#pragma once
#include <string_view>
namespace desktop_tests {
std::string_view PageJS();
}
