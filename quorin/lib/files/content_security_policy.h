#pragma once
// The application's Content-Security-Policy as the window sends it. The framework puts its own
// scripts and stylesheets into the page as elements (the runtime's AddScript and InjectCSS), which
// a policy without 'unsafe-inline' would refuse; they carry a nonce of the window's instead, which
// this adds to the policy's script and style sources. Pure text work.

#include <string>
#include <string_view>

namespace quorin::files {

// `policy` with 'nonce-<nonce>' allowed wherever it restricts scripts or stylesheets: appended to
// script-src and style-src (and their -elem forms), or, where only default-src restricts them, in
// a script-src or style-src of default-src's sources. A directive that already allows
// 'unsafe-inline' without a nonce or hash is left alone: a nonce there would turn the page's own
// inline scripts off. An empty policy stays empty.
std::string WithNonce(std::string_view policy, std::string_view nonce);

}  // namespace quorin::files
