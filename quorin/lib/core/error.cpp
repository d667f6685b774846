/*
 * Formats printf-style text into strings and errors; Errorf and Sprintf both hand their arguments
 * to VSprintf, which prints twice.
 */
#include "quorin/lib/core/error.h"

#include <cstdarg>
#include <cstdio>

namespace quorin {

std::string VSprintf(const char* format, va_list args) {
  va_list copy;
  // Measuring uses up a va_list, so it gets a copy and args stays fresh for the real print.
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

const std::string& Error::message() const {
  static const std::string kEmpty;
  return message_ ? *message_ : kEmpty;
}

Error Errorf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VSprintf(format, args);
  va_end(args);
  return Error(std::move(text));
}

std::string Sprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VSprintf(format, args);
  va_end(args);
  return text;
}

}  // namespace quorin
