#pragma once
// What a probe tells its driver: "report ..." lines on standard output, each written whole, so
// that reports never interleave with each other or with the log.

#include <cstdio>
#include <mutex>
#include <string>

#include "quorin/lib/core/json.h"
#include "quorin/quorin.h"

namespace quorin_tests {

inline void Report(const std::string& text) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  const std::string line = "report " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// An event's data as JSON text, or the reason it has none.
inline std::string JSONOf(const quorin::List& data) {
  auto text = quorin::json::Write(quorin::Value(data));
  return text ? *text : "<" + text.error().message() + ">";
}

}  // namespace quorin_tests
