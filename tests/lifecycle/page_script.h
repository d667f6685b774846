/*
 * Supplies lifecycle_probe.cpp's page script, a view copied into an owning string at startup.
 */
#pragma once
#include <string_view>
namespace lifecycle_tests {
std::string_view PageJS();
}
