/*
 * Supplies the page script that window_probe.cpp copies into its JS option.
 */
#pragma once
#include <string_view>
namespace desktop_window_tests {
std::string_view PageJS();
}
