#pragma once
// QUORIN_DEV_URL: the address of a development server whose page a debug build shows in its
// window instead of its own, with the runtime, the bindings and the channel, that server's origin
// counting as the application's own for this run. Production and bridge builds never read it.
//
// Only a server of this machine is taken: the page gets the whole backend, so the address must be
// http:// on 127.0.0.1, [::1] or localhost, with an optional port and path, and nothing else (no
// user name, no other host). A refused value is logged and the application's own page shown.

#include <expected>
#include <string>
#include <string_view>

#include "quorin/lib/core/error.h"

namespace quorin::app {

inline constexpr const char* kDevURLVariable = "QUORIN_DEV_URL";

// The address to load, or why `value` is refused.
std::expected<std::string, Error> CheckDevURL(std::string_view value);

}  // namespace quorin::app
