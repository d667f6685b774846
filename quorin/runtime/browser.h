#pragma once
// Browser: opens addresses and files with the desktop's default application. Blocks until the
// opener program has ended. Stateless; any thread.

#include <string_view>

#include "quorin/lib/core/error.h"
#include "quorin/lib/core/opener.h"

namespace quorin::runtime {

class Browser {
 public:
  Error OpenURL(std::string_view url) const { return quorin::OpenURL(url); }
  // A relative path is taken against the working directory.
  Error OpenFile(std::string_view path) const { return quorin::OpenFile(path); }
};

}  // namespace quorin::runtime
