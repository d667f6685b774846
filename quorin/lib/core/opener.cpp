/*
 * Checks an address or a path, then hands it to xdg-open as one argument and turns the child's
 * fate into an Error. OpenURL and OpenFile each refuse bad input before any process starts,
 * quoting it through Shown. Both end in RunOpener, which blocks until the child exits, so a slow
 * opener holds up the caller. An empty Error means exit status 0.
 */
#include "quorin/lib/core/opener.h"

#include "quorin/lib/core/own_environment.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace quorin {
namespace {

constexpr const char* kOpener = "xdg-open";

// Starts the opener with `target` as its only argument (no shell, so the target is never
// interpreted), output inherited, and waits for it.
Error RunOpener(const std::string& target) {
  // argv takes mutable char pointers, so the strings are copied into locals that outlive the spawn
  // call.
  std::string program = kOpener;
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  ChildEnvironment environment;
  pid_t pid = 0;
  // posix_spawnp returns the error number instead of setting errno, hence the tests on rc.
  const int rc = ::posix_spawnp(&pid, kOpener, nullptr, nullptr, argv, environment.get());
  if (rc == ENOENT) {
    return Errorf("exec: \"%s\": executable file not found in $PATH", kOpener);
  }
  if (rc != 0) {
    return Errorf("exec: \"%s\": %s", kOpener, std::system_category().message(rc).c_str());
  }
  int status = 0;
  // A signal handled during the wait interrupts it with EINTR; without the retry the child would
  // be left unreaped.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Errorf("wait: %s", std::system_category().message(errno).c_str());
  }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {};
    return Errorf("exit status %d", WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    // sigdescr_np gives null for an unknown signal, and the number then stands in. SIGTERM reads
    // "signal: terminated".
    const char* description = ::sigdescr_np(WTERMSIG(status));
    std::string name = description != nullptr ? description : std::to_string(WTERMSIG(status));
    if (!name.empty())
      name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return Errorf("signal: %s", name.c_str());
  }
  return Errorf("exit status %d", status);
}

// Without the cast, a signed char from 0x80 up would be negative, and UTF-8 text would count as
// control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool HoldsControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControl);
}

// The text as an error shows it: control characters written as \xNN, at most 100 characters.
std::string Shown(std::string_view text) {
  constexpr std::size_t kShown = 100;
  std::string out;
  // The limit counts input bytes, so escapes, four characters each, can make the result longer
  // than 100.
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    if (IsControl(text[i])) {
      out += Sprintf("\\x%02x", static_cast<unsigned char>(text[i]));
    } else {
      out += text[i];
    }
  }
  if (text.size() > kShown) out += "...";
  return out;
}

// RFC 3986: scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ':'. Empty when there is
// none.
std::string_view SchemeOf(std::string_view address) {
  const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (address.empty() || !isAlpha(address[0])) return {};
  for (std::size_t i = 1; i < address.size(); ++i) {
    const char c = address[i];
    // Starting at index 1 makes ":x" yield no scheme, while "news:" yields "news". The view points
    // into the caller's text.
    if (c == ':') return address.substr(0, i);
    if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
  }
  return {};
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Sizes are compared first because this std::equal reads as many characters from b as a holds.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

Error OpenURL(std::string_view address) {
  if (address.empty()) return Error("no address given to open");
  if (HoldsControl(address)) {
    return Errorf("refused to open '%s': an address holds no control characters",
                  Shown(address).c_str());
  }
  const std::string_view scheme = SchemeOf(address);
  if (scheme.empty()) {
    return Errorf("refused to open '%s': not an absolute URL (a scheme, such as https, then ':')",
                  Shown(address).c_str());
  }
  // Schemes ignore case, so "JavaScript:" must be caught too.
  if (EqualsIgnoringCase(scheme, "javascript")) {
    return Errorf("refused to open '%s': a javascript: address is a script, not a place",
                  Shown(address).c_str());
  }
  return RunOpener(std::string(address));
}

Error OpenFile(std::string_view path) {
  if (path.empty()) return Error("no file given to open");
  if (HoldsControl(path)) {
    return Errorf(
        "refused to open the file '%s': a path for the opener holds no control "
        "characters",
        Shown(path).c_str());
  }
  std::error_code ec;
  // A relative "-rf" becomes a path under the working directory.
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
  if (ec) return Error(ec.message());
  // Works on the text alone, without resolving symlinks: "/tmp/a/../b/" becomes "/tmp/b/", and the
  // loop then drops the last slash.
  std::string text = absolute.lexically_normal().string();
  // Like a cleaned path: no trailing separator except for the root.
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return RunOpener("file://" + text);
}

}  // namespace quorin
