/*
 * Looks up HOME in the process environment anew on each call.
 */
#include "quorin/runtime/filesystem.h"

#include <cstdlib>

namespace quorin::runtime {

std::expected<std::string, Error> FileSystem::HomeDir() const {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::unexpected(Error("$HOME is not defined"));
  // Copied because a later setenv may invalidate the pointer.
  return std::string(home);
}

}  // namespace quorin::runtime
