#pragma once
// Logger: the command line's coloured console output. Each operation formats printf style and
// writes to the console (standard output), wrapped in ESC "[" code "m" ... ESC "[0m" when colours
// are on. Colours are on when standard output is a terminal and TERM is not "dumb", decided once
// per process.

#include <memory>
#include <ostream>
#include <string_view>

namespace quorin::cmd {

// The version the banner shows: "v" and the project's version.
extern const std::string_view kFrameworkVersion;

class Logger {
 public:
  // When true, every printing operation prints nothing.
  explicit Logger(bool error_only = false) : errorOnly(error_only) {}

  // Bright yellow (93), bright green (92), bright white (97), bright red (91), each with a line
  // end; Yellowf without one.
  void Yellow(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void Yellowf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void Green(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void White(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void Red(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // The text in yellow, then a yellow row of "-" as long as the text in bytes.
  void YellowUnderline(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // Without colour or line end: the help page's plain parts.
  void Print(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // The framework's name in large letters with the version, web address and tagline.
  void PrintBanner() const;

  bool errorOnly = false;
};

std::unique_ptr<Logger> NewLogger();

// Sends every Logger's output to `out` with colours on or off; nullptr restores standard output
// and the terminal decision. For tests.
void SetConsoleForTesting(std::ostream* out, bool colour);

}  // namespace quorin::cmd
