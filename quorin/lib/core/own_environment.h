#pragma once
// Settings the framework gives the engine through this process's environment. They are meant for
// this process and the engine's own helpers, not for programs it starts on the user's behalf (a
// browser opened by the opener would otherwise draw without its GPU too): those get the
// environment without them.

#include <string>
#include <vector>

namespace quorin {

// Sets `name` to `value` unless the user has set it already; only a value set here is held back
// from started programs. Call before other threads could read the environment.
void SetOwnEnvironment(const std::string& name, const std::string& value);

// The environment for a program started on the user's behalf, as "NAME=value" texts.
class ChildEnvironment {
 public:
  ChildEnvironment();
  // A null-ended array for exec and posix_spawn, valid while this object lives.
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

}  // namespace quorin
