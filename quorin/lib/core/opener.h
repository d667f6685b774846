#pragma once
// Opening addresses and files with the desktop's default application (xdg-open, found in the
// search path, started without a shell, its output joined to ours, waited for).

#include <string_view>

#include "quorin/lib/core/error.h"

namespace quorin {

// Runs xdg-open with `address` as its only argument. Only an absolute URL is opened: a scheme
// (a letter, then letters, digits, '+', '-' or '.') and ':', without control characters (below
// 0x20, and 0x7F) anywhere, and not javascript:. So nothing the opener could read as an option (a
// leading '-'), or as a second line, reaches it. The error says why an address was refused, or
// is the failure to start the opener or its unsuccessful exit.
Error OpenURL(std::string_view address);

// Makes `path` absolute against the working directory and opens "file://" + that. A path with a
// control character is refused.
Error OpenFile(std::string_view path);

}  // namespace quorin
