#include "quorin/lib/logger/custom.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace quorin::logger {
namespace {

// The arguments fill the caller's format only; the prefix is put in front afterwards so that a
// "%" in a component name can never be read as a directive.
std::string Format(const std::string& prefix, const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out = prefix;
  if (size <= 0) return out;
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(size));
  std::vsnprintf(out.data() + start, static_cast<std::size_t>(size) + 1, format, args);
  return out;
}

[[noreturn]] void Unreachable() { std::abort(); }

}  // namespace

CustomLogger::CustomLogger(std::string_view name) : prefix_("[" + std::string(name) + "] ") {}

std::shared_ptr<CustomLogger> NewCustomLogger(std::string_view name) {
  return std::make_shared<CustomLogger>(name);
}

// Lines below the current level are not built at all. (Fatal and panic lines are always passed
// on, below: they end the process or throw even when suppressed.)
#define QUORIN_PLAIN(Method, level)                           \
  void CustomLogger::Method(std::string_view message) const { \
    if (!Enabled(level)) return;                              \
    Write(level, prefix_ + std::string(message));             \
  }
#define QUORIN_FORMATTED(Method, level)                      \
  void CustomLogger::Method(const char* format, ...) const { \
    if (!Enabled(level)) return;                             \
    va_list args;                                            \
    va_start(args, format);                                  \
    std::string text = Format(prefix_, format, args);        \
    va_end(args);                                            \
    Write(level, text);                                      \
  }
#define QUORIN_FIELDS(Method, level)                                                \
  void CustomLogger::Method(std::string_view message, const Fields& fields) const { \
    if (!Enabled(level)) return;                                                    \
    Write(level, prefix_ + std::string(message), fields);                           \
  }

QUORIN_PLAIN(Info, Level::Info)
QUORIN_PLAIN(Debug, Level::Debug)
QUORIN_PLAIN(Warn, Level::Warning)
QUORIN_PLAIN(Error, Level::Error)
QUORIN_FORMATTED(Infof, Level::Info)
QUORIN_FORMATTED(Debugf, Level::Debug)
QUORIN_FORMATTED(Warnf, Level::Warning)
QUORIN_FORMATTED(Errorf, Level::Error)
QUORIN_FIELDS(InfoFields, Level::Info)
QUORIN_FIELDS(DebugFields, Level::Debug)
QUORIN_FIELDS(WarnFields, Level::Warning)
QUORIN_FIELDS(ErrorFields, Level::Error)

// Write does not return for these two levels: fatal ends the process, panic throws.
void CustomLogger::Fatal(std::string_view message) const {
  Write(Level::Fatal, prefix_ + std::string(message));
  Unreachable();
}
void CustomLogger::Panic(std::string_view message) const {
  Write(Level::Panic, prefix_ + std::string(message));
  Unreachable();
}
void CustomLogger::Fatalf(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  std::string text = Format(prefix_, format, args);
  va_end(args);
  Write(Level::Fatal, text);
  Unreachable();
}
void CustomLogger::Panicf(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  std::string text = Format(prefix_, format, args);
  va_end(args);
  Write(Level::Panic, text);
  Unreachable();
}
void CustomLogger::FatalFields(std::string_view message, const Fields& fields) const {
  Write(Level::Fatal, prefix_ + std::string(message), fields);
  Unreachable();
}
void CustomLogger::PanicFields(std::string_view message, const Fields& fields) const {
  Write(Level::Panic, prefix_ + std::string(message), fields);
  Unreachable();
}

#undef QUORIN_PLAIN
#undef QUORIN_FORMATTED
#undef QUORIN_FIELDS

}  // namespace quorin::logger
