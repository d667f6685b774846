/*
 * Hands an address or a file to the desktop by running one child process and turning its outcome
 * into an Error. Both public functions refuse empty input, then go through RunOpener, which blocks
 * the calling thread until the child ends; an empty Error means exit status 0.
 */
#include "quorin/lib/core/opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

extern char** environ;

namespace quorin {
namespace {

constexpr const char* kOpener = "xdg-open";

// Starts the opener with `target` as its only argument (no shell, so the target is never
// interpreted), output inherited, and waits for it.
Error RunOpener(const std::string& target) {
  // Mutable copies, because argv takes char* rather than const char*; they must outlive the spawn
  // call.
  std::string program = kOpener;
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // Returns the error number itself, so rc is tested below, not errno.
  const int rc = ::posix_spawnp(&pid, kOpener, nullptr, nullptr, argv, environ);
  if (rc == ENOENT) {
    return Errorf("exec: \"%s\": executable file not found in $PATH", kOpener);
  }
  if (rc != 0) {
    return Errorf("exec: \"%s\": %s", kOpener, std::system_category().message(rc).c_str());
  }
  int status = 0;
  // A signal handled by this process can interrupt the wait while the child still runs, so EINTR
  // waits again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Errorf("wait: %s", std::system_category().message(errno).c_str());
  }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {};
    return Errorf("exit status %d", WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    const char* description = ::sigdescr_np(WTERMSIG(status));
    std::string name = description != nullptr ? description : std::to_string(WTERMSIG(status));
    // Lowercases the first letter: SIGKILL's "Killed" gives "signal: killed".
    if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return Errorf("signal: %s", name.c_str());
  }
  return Errorf("exit status %d", status);
}

}  // namespace

Error OpenURL(std::string_view address) {
  if (address.empty()) return Error("no address given to open");
  return RunOpener(std::string(address));
}

Error OpenFile(std::string_view path) {
  if (path.empty()) return Error("no file given to open");
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
  if (ec) return Error(ec.message());
  // Purely textual, so symbolic links are not resolved: "/tmp/a/../b/" becomes "/tmp/b/", then
  // "/tmp/b" below.
  std::string text = absolute.lexically_normal().string();
  // Like a cleaned path: no trailing separator except for the root.
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return RunOpener("file://" + text);
}

}  // namespace quorin
