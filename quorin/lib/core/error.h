#pragma once
// The error value used across quorin: absent on success, otherwise a message text.
// Cheap to copy (one shared pointer). Reads naturally at call sites:
//   if (auto err = thing.Start()) { log.Error(err.message()); return err; }

#include <cstdarg>
#include <memory>
#include <string>
#include <string_view>

namespace quorin {

class Error {
 public:
  // No error.
  Error() = default;
  explicit Error(std::string message)
      : message_(std::make_shared<const std::string>(std::move(message))) {}

  // True when this holds an error.
  explicit operator bool() const { return message_ != nullptr; }
  bool ok() const { return message_ == nullptr; }

  // The message; empty when there is no error.
  const std::string& message() const;

  friend bool operator==(const Error& a, const Error& b) {
    if (!a.message_ || !b.message_) return a.message_ == b.message_;
    return *a.message_ == *b.message_;
  }

 private:
  std::shared_ptr<const std::string> message_;
};

// printf-style construction, so message templates read as written: Errorf("Invalid binding name '%s'", n).
Error Errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf into a std::string.
std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a va_list, which it leaves as it found it for the caller's va_end.
std::string VSprintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace quorin
