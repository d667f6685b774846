#pragma once
// Opening addresses and files with the desktop's default application (xdg-open, found in the
// search path, started without a shell, its output joined to ours, waited for).

#include <string_view>

#include "quorin/lib/core/error.h"

namespace quorin {

// Runs xdg-open with `address` as its only argument. The error is the failure to start it or its
// unsuccessful exit.
Error OpenURL(std::string_view address);

// Makes `path` absolute against the working directory and opens "file://" + that.
Error OpenFile(std::string_view path);

}  // namespace quorin
