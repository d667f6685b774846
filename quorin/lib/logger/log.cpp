#include "quorin/lib/logger/log.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>

#include "quorin/lib/logger/format.h"

namespace quorin::logger {
namespace {

// Taken during static initialisation, which is as close to program start as we can get.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

// Smaller numbers are more severe, so a line passes when its level is at most this value.
std::atomic<int> g_level{static_cast<int>(Level::Debug)};

// Guards the output, the terminal decision and every format-and-write.
std::mutex& WriteLock() {
  // Function-local statics are built on first use, so a line logged during static initialisation
  // finds them ready.
  static std::mutex lock;
  return lock;
}
Output& CurrentOutput() {
  static Output output;
  return output;
}
std::optional<bool>& TerminalDecision() {
  static std::optional<bool> decision;
  return decision;
}

// Writes all of `text` to a file descriptor; returns the errno of a failure, or 0.
int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    // write may accept only part of the text, so the loop sends the rest, and it tries again after
    // a signal interrupts it.
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void WriteStderr(const Output& output, std::string_view text) {
  if (output.write_error) {
    output.write_error(text);
  } else {
    WriteAll(STDERR_FILENO, text);
  }
}

void ExitProcess(int status) {
  // The hooks are copied so that exit runs without the lock; it may then throw or log without
  // blocking the logger.
  Output output;
  {
    std::lock_guard guard(WriteLock());
    output = CurrentOutput();
  }
  if (output.exit) output.exit(status);
  // Other tasks may still be running; skipping static destructors keeps them from touching
  // torn-down state. Our own lines are unbuffered, stdio is flushed here.
  std::fflush(nullptr);
  std::_Exit(status);
}

void WriteLine(Level level, std::string_view message, const Fields& fields) {
  std::lock_guard guard(WriteLock());
  const Output& output = CurrentOutput();
  std::string line;
  try {
    auto& terminal = TerminalDecision();
    if (!terminal) {
      terminal = output.is_terminal ? output.is_terminal() : ::isatty(STDOUT_FILENO) == 1;
    }
    const auto sorted = internal::PrepareFields(fields);
    if (*terminal) {
      const auto elapsed =
          output.elapsed ? output.elapsed() : std::chrono::steady_clock::now() - kProgramStart;
      line = internal::FormatColoured(level, message, sorted, elapsed);
    } else {
      const auto now = output.now ? output.now() : std::chrono::system_clock::now();
      line = internal::FormatPlain(level, message, sorted, now);
    }
  } catch (const std::exception& e) {
    WriteStderr(output, Sprintf("Failed to obtain reader, %s\n", e.what()));
    return;
  }
  if (output.write) {
    try {
      output.write(line);
    } catch (const std::exception& e) {
      WriteStderr(output, Sprintf("Failed to write to log, %s\n", e.what()));
    }
    return;
  }
  if (const int err = WriteAll(STDOUT_FILENO, line)) {
    WriteStderr(output,
                Sprintf("Failed to write to log, write /dev/stdout: %s\n", std::strerror(err)));
  }
}

}  // namespace

void SetLogLevel(std::string_view level) {
  std::string lower(level);
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::optional<Level> parsed;
  if (lower == "info") parsed = Level::Info;
  else if (lower == "warn") parsed = Level::Warning;
  else if (lower == "debug") parsed = Level::Debug;
  else if (lower == "error") parsed = Level::Error;
  else if (lower == "fatal") parsed = Level::Fatal;
  else if (lower == "panic") parsed = Level::Panic;
  if (parsed) {
    g_level.store(static_cast<int>(*parsed));
    return;
  }
  // Set before the warning is written; at a former level of error the warning would be filtered
  // out.
  g_level.store(static_cast<int>(Level::Debug));
  // The copy supplies the terminating null that %s needs and a string_view may lack.
  const std::string text(level);
  Write(Level::Warning, Sprintf("Log level '%s' not recognised. Setting to Debug.", text.c_str()));
}

Level CurrentLevel() { return static_cast<Level>(g_level.load()); }

bool Enabled(Level level) {
  // Relaxed order is enough because no other data is published through the level.
  return static_cast<int>(level) <= g_level.load(std::memory_order_relaxed);
}

void Write(Level level, std::string_view message, const Fields& fields) {
  if (Enabled(level)) WriteLine(level, message, fields);
  // Outside the level check on purpose: at level panic (0) a fatal line (1) is dropped, yet the
  // process still ends.
  if (level == Level::Fatal) ExitProcess(1);
  if (level == Level::Panic) throw PanicError(std::string(message));
}

void ErrorFields(std::string_view message, const Fields& fields) {
  Write(Level::Error, message, fields);
}

void SetOutputForTesting(Output output) {
  std::lock_guard guard(WriteLock());
  CurrentOutput() = std::move(output);
  TerminalDecision().reset();
}

}  // namespace quorin::logger
