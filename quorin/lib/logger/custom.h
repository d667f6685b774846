/*
 * Offers three call styles at six levels: a finished text, a printf format with arguments, and a
 * text with fields. An object keeps just the prefix built from its name; level, output and lock
 * belong to the process-wide logger, so a change of level there shows at once in DebugEnabled.
 * Fatal and panic calls do not come back to the caller.
 */
#pragma once
// CustomLogger: writes through the process-wide logger with the prefix "[" + name + "] ".

#include <memory>
#include <string>
#include <string_view>

#include "quorin/lib/logger/log.h"

namespace quorin::logger {

class CustomLogger {
 public:
  explicit CustomLogger(std::string_view name);

  const std::string& prefix() const { return prefix_; }

  // Whether debug lines are written now: callers check it before building a costly debug line.
  bool DebugEnabled() const { return Enabled(Level::Debug); }

  // The message is plain text here, so a percent sign in it is printed as it stands.
  void Info(std::string_view message) const;
  void Debug(std::string_view message) const;
  void Warn(std::string_view message) const;
  void Error(std::string_view message) const;
  [[noreturn]] void Fatal(std::string_view message) const;
  [[noreturn]] void Panic(std::string_view message) const;

  // The implicit this counts as argument 1 in the attribute, so the format is 2 and its values
  // start at 3.
  void Infof(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void Debugf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void Warnf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void Errorf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  [[noreturn]] void Fatalf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  [[noreturn]] void Panicf(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  void InfoFields(std::string_view message, const Fields& fields) const;
  void DebugFields(std::string_view message, const Fields& fields) const;
  void WarnFields(std::string_view message, const Fields& fields) const;
  void ErrorFields(std::string_view message, const Fields& fields) const;
  [[noreturn]] void FatalFields(std::string_view message, const Fields& fields) const;
  [[noreturn]] void PanicFields(std::string_view message, const Fields& fields) const;

 private:
  std::string prefix_;
};

std::shared_ptr<CustomLogger> NewCustomLogger(std::string_view name);

}  // namespace quorin::logger
