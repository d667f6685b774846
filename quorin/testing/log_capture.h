#pragma once
// The process-wide logger's lines written while a LogCapture lives, in the plain form without
// their time stamp or line end ("level=info msg=..."). Any thread may write; the test reads and
// waits.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorin/lib/logger/log.h"
#include "quorin/testing/wait.h"

namespace quorin::testing {

class LogCapture {
 public:
  // A non-empty `level` ("debug", say) is set as the logger's level first; it stays set.
  explicit LogCapture(std::string_view level = {}) {
    if (!level.empty()) logger::SetLogLevel(std::string(level));
    logger::Output output;
    output.write = [this](std::string_view line) {
      std::string text(line);
      if (auto at = text.find(" level="); at != std::string::npos) text.erase(0, at + 1);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      std::lock_guard lock(mu_);
      lines_.push_back(std::move(text));
      changed_.notify_all();
    };
    output.is_terminal = [] { return false; };
    logger::SetOutputForTesting(std::move(output));
  }
  ~LogCapture() { logger::SetOutputForTesting({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(mu_);
    return lines_;
  }
  // True when a line equals `line`.
  bool Has(const std::string& line) const {
    std::lock_guard lock(mu_);
    return std::ranges::find(lines_, line) != lines_.end();
  }
  // True when some line contains `text`.
  bool Contains(const std::string& text) const { return !With(text).empty(); }
  // How many lines contain `text`.
  int Count(const std::string& text) const { return static_cast<int>(With(text).size()); }
  // The lines that start with `prefix`, and those that contain `text`.
  std::vector<std::string> LinesStartingWith(const std::string& prefix) const {
    return Select([&](const std::string& l) { return l.starts_with(prefix); });
  }
  std::vector<std::string> With(const std::string& text) const {
    return Select([&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  // True once a line equal to `line` was written within `limit`.
  bool WaitForLine(const std::string& line, std::chrono::milliseconds limit = kPatience) {
    return WaitFor(mu_, changed_, [&] { return std::ranges::find(lines_, line) != lines_.end(); }, limit);
  }
  // True once `n` lines start with `prefix` within `limit`.
  bool WaitForCount(const std::string& prefix, std::size_t n, std::chrono::milliseconds limit = kPatience) {
    return WaitFor(mu_, changed_, [&] {
      return static_cast<std::size_t>(std::ranges::count_if(
                 lines_, [&](const std::string& l) { return l.starts_with(prefix); })) >= n;
    }, limit);
  }

 private:
  template <typename Pred>
  std::vector<std::string> Select(Pred keep) const {
    std::lock_guard lock(mu_);
    std::vector<std::string> found;
    for (const auto& line : lines_)
      if (keep(line)) found.push_back(line);
    return found;
  }

  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

}  // namespace quorin::testing
