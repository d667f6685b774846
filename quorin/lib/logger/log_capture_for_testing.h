#pragma once
// For tests: the log lines written while a LogCapture lives, in the plain form and without their
// time stamp ("level=info msg=..."). Any thread may write; the test reads and waits.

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

namespace quorin::logger::testing {

class LogCapture {
 public:
  LogCapture() {
    Output output;
    output.write = [this](std::string_view line) {
      std::string text(line);
      if (auto at = text.find(" level="); at != std::string::npos) text.erase(0, at + 1);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      std::lock_guard lock(mu_);
      lines_.push_back(std::move(text));
      changed_.notify_all();
    };
    output.is_terminal = [] { return false; };
    SetOutputForTesting(std::move(output));
  }
  ~LogCapture() { SetOutputForTesting({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(mu_);
    return lines_;
  }
  bool Has(const std::string& line) const {
    std::lock_guard lock(mu_);
    return std::ranges::find(lines_, line) != lines_.end();
  }
  // The lines that start with `prefix`, and those that contain `text`.
  std::vector<std::string> LinesStartingWith(const std::string& prefix) const {
    return Select([&](const std::string& l) { return l.starts_with(prefix); });
  }
  std::vector<std::string> With(const std::string& text) const {
    return Select([&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  // True once a line equal to `line` was written, false after 2 s without.
  bool WaitForLine(const std::string& line) {
    return WaitUntil([&] { return std::ranges::find(lines_, line) != lines_.end(); });
  }
  // True once `n` lines start with `prefix`, false after 2 s without.
  bool WaitForCount(const std::string& prefix, std::size_t n) {
    return WaitUntil([&] {
      return static_cast<std::size_t>(std::ranges::count_if(
                 lines_, [&](const std::string& l) { return l.starts_with(prefix); })) >= n;
    });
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
  template <typename Pred>
  bool WaitUntil(Pred done) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(2), done);
  }

  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

}  // namespace quorin::logger::testing
