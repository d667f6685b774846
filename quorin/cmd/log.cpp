#include "quorin/cmd/log.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "quorin/lib/core/error.h"

namespace quorin::cmd {

// From the project's version in CMake, its one place.
const std::string_view kFrameworkVersion = "v" QUORIN_VERSION;

namespace {

bool DecideColour() {
  // An unset TERM does not turn colour off; only the exact value "dumb" or an output that is no
  // terminal does.
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) == 1 && !(term && std::strcmp(term, "dumb") == 0);
}

// Decided during static initialisation: once, at program start.
const bool kTerminalColour = DecideColour();

struct Console {
  std::mutex lock;
  std::ostream* out = nullptr;  // null: standard output
  bool colour = kTerminalColour;
};
Console& TheConsole() {
  static Console console;
  return console;
}

// code 0 means no colour at all.
void Emit(int code, const std::string& text, bool line_end) {
  Console& console = TheConsole();
  std::lock_guard guard(console.lock);
  // Colour code, text and reset are joined and written under one lock, so output from another
  // thread's Logger cannot fall between them.
  std::string out;
  const bool colour = console.colour && code != 0;
  if (colour) out += "\x1b[" + std::to_string(code) + "m";
  out += text;
  if (line_end) out += '\n';
  if (colour) out += "\x1b[0m";
  std::ostream& stream = console.out ? *console.out : std::cout;
  stream << out;
  // Log lines go straight to the file descriptor, so ours must not wait in a buffer.
  stream.flush();
}

// The art's fourth line is followed by the version, its fifth by the web address.
constexpr const char* kArt[] = {
    R"(                           _)"
    "\n",
    R"(  __ _   _  _   ___   _ _  (_)  _ _)"
    "\n",
    R"( / _` | | || | / _ \ | '_| | | | ' \)"
    "\n",
    R"( \__, |  \_,_| \___/ |_|   |_| |_||_|  )",
    R"(    |_|                                )",
};
constexpr const char* kWebAddress = "https://quorin.dev";
constexpr const char* kTagline = "Desktop apps for Linux with a web page for a face.";

}  // namespace

#define QUORIN_CONSOLE_OP(Method, code, line_end)      \
  void Logger::Method(const char* format, ...) const { \
    if (errorOnly) return;                             \
    va_list args;                                      \
    va_start(args, format);                            \
    const std::string text = VSprintf(format, args);   \
    va_end(args);                                      \
    Emit(code, text, line_end);                        \
  }

QUORIN_CONSOLE_OP(Yellow, 93, true)
QUORIN_CONSOLE_OP(Yellowf, 93, false)
QUORIN_CONSOLE_OP(Green, 92, true)
QUORIN_CONSOLE_OP(White, 97, true)
QUORIN_CONSOLE_OP(Red, 91, true)
QUORIN_CONSOLE_OP(Print, 0, false)
#undef QUORIN_CONSOLE_OP

void Logger::YellowUnderline(const char* format, ...) const {
  if (errorOnly) return;
  va_list args;
  va_start(args, format);
  const std::string text = VSprintf(format, args);
  va_end(args);
  // Measured on the printed text, so a format with directives is underlined to its full width.
  Emit(93, text, true);
  Emit(93, std::string(text.size(), '-'), true);
}

void Logger::PrintBanner() const {
  if (errorOnly) return;
  // The first three pieces end their own lines. The fourth does not, so the version printed by Red
  // completes it, and Green completes the fifth in the same way.
  for (int line = 0; line < 4; ++line) Yellowf("%s", kArt[line]);
  // A string_view need not be null-terminated, so its length is passed as the precision.
  Red("%.*s", static_cast<int>(kFrameworkVersion.size()), kFrameworkVersion.data());
  Yellowf("%s", kArt[4]);
  Green("%s", kWebAddress);
  White("%s", kTagline);
  Print("\n");
}

std::unique_ptr<Logger> NewLogger() { return std::make_unique<Logger>(false); }

// The stream is borrowed and must live until another call replaces it. When out is null the colour
// argument is ignored.
void SetConsoleForTesting(std::ostream* out, bool colour) {
  Console& console = TheConsole();
  std::lock_guard guard(console.lock);
  console.out = out;
  console.colour = out ? colour : kTerminalColour;
}

}  // namespace quorin::cmd
