#pragma once
// The process-wide leveled logger: one line per message on standard output, coloured on a
// terminal and key=value otherwise, written under one lock so lines never interleave.

#include <chrono>
#include <stdexcept>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "quorin/lib/core/value.h"

namespace quorin::logger {

enum class Level { Panic = 0, Fatal = 1, Error = 2, Warning = 3, Info = 4, Debug = 5, Trace = 6 };

// Values attached to one line; printed in key order.
using Fields = std::unordered_map<std::string, Value>;

// Sets the level from its name ("info", "warn", "debug", "error", "fatal", "panic", any case).
// Anything else sets debug and says so in a warning line.
void SetLogLevel(std::string_view level);
Level CurrentLevel();
// Whether a line at `level` is written at the current level. Lets a caller skip building a line
// (formatting arguments, copying large values into fields) that would only be dropped.
bool Enabled(Level level);

// Writes one line without prefix. Any thread. Fatal lines end the process with status 1 (also
// when the level suppresses them) without running static destructors, since other tasks may still
// be running; panic lines throw PanicError after writing.
void Write(Level level, std::string_view message, const Fields& fields = {});

// `text` between double quotes with backslash escapes, as log lines quote their values.
std::string QuoteText(std::string_view text);

// Writes at error level without prefix.
void ErrorFields(std::string_view message, const Fields& fields);

// What a panic-level line raises; carries the written message.
struct PanicError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where lines go and how they are stamped; tests replace it. Any member left empty keeps the
// process default (standard output, isatty, the system clock, ending the process).
struct Output {
  std::function<void(std::string_view line)> write;
  std::function<bool()> is_terminal;
  std::function<std::chrono::system_clock::time_point()> now;
  std::function<std::chrono::steady_clock::duration()> elapsed;  // since program start
  // Ends the process; a test's replacement should not return (throwing suits a test). If it
  // does return, the process ends anyway.
  std::function<void(int status)> exit;
  // Where the logger's own failure lines go (standard error). Receives whole lines.
  std::function<void(std::string_view line)> write_error;
};
// Also forgets the terminal decision, so the next line checks again. A `write` that throws
// std::exception counts as a failed write.
void SetOutputForTesting(Output output);

}  // namespace quorin::logger
