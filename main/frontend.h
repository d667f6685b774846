#pragma once
// The built front-end, embedded at build time.
#include <string_view>

namespace marbleway {
std::string_view FrontendJS();
std::string_view FrontendCSS();
}  // namespace marbleway
