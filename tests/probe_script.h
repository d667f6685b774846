/*
 * Declares the probe script, which main joins after the front-end's script with a newline between.
 */
#pragma once
#include <string_view>
namespace marbleway_tests {
std::string_view ProbeJS();
}
