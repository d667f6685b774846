#pragma once
// FileSystem: facts about the user's files. Stateless; any thread.

#include <expected>
#include <string>

#include "quorin/lib/core/error.h"

namespace quorin::runtime {

class FileSystem {
 public:
  // The value of HOME; an error when it is unset or empty.
  std::expected<std::string, Error> HomeDir() const;
};

}  // namespace quorin::runtime
