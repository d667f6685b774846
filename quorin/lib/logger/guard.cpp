/*
 * Rethrows the exception in flight to sort it by type, then logs its text through the given logger
 * or, without one, directly through Write.
 */
#include "quorin/lib/logger/guard.h"

#include <exception>

namespace quorin::logger {

std::string CurrentExceptionText() {
  try {
    // With no exception in flight, a bare throw calls std::terminate.
    throw;
  } catch (const std::exception& e) {
    const std::string_view what = e.what();
    return what.empty() ? "an exception without a message" : std::string(what);
  } catch (...) {
    return "an exception that is not a std::exception";
  }
}

void ReportThrow(const CustomLogger* log, std::string_view what) {
  const std::string line = std::string(what) + " threw: " + CurrentExceptionText();
  if (log != nullptr) {
    log->Error(line);
  } else {
    Write(Level::Error, line);
  }
}

}  // namespace quorin::logger
