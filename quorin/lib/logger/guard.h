#pragma once
// Running application code on the framework's behalf (a listener, a subscriber, a shutdown
// method): whatever it throws is caught and written as one error line naming what it was,
//   "store counter: subscriber threw: <what()>",
// so that no callback ends the process and the others go on. Any thread.

#include <string>
#include <string_view>

#include "quorin/lib/logger/custom.h"

namespace quorin::logger {

// The text of the exception in flight: its what(), or a fixed text when it has none or is not a
// std::exception. Call only inside a catch block.
std::string CurrentExceptionText();

// Writes "<what> threw: <text>" at error level through `log`, or without prefix when `log` is
// null. Call only inside a catch block.
void ReportThrow(const CustomLogger* log, std::string_view what);

// Runs `f`; a throw is reported as above and turns into false.
template <typename F>
bool RunGuarded(const CustomLogger* log, std::string_view what, F&& f) {
  try {
    f();
    return true;
  } catch (...) {
    ReportThrow(log, what);
    return false;
  }
}

}  // namespace quorin::logger
