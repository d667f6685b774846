#pragma once
// Records calls of a test's callbacks made from any task, and waits for them with a bound.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quorin/testing/wait.h"

namespace quorin::testing {

template <typename T>
class Recorder {
 public:
  struct Call {
    std::string who;
    T value;
    std::thread::id thread;
  };

  void Add(std::string who, T value) {
    std::lock_guard lock(mu_);
    calls_.push_back({std::move(who), std::move(value), std::this_thread::get_id()});
    changed_.notify_all();
  }
  // True once at least `n` calls arrived within `limit`.
  bool WaitFor(std::size_t n, std::chrono::milliseconds limit = kPatience) {
    return testing::WaitFor(mu_, changed_, [&] { return calls_.size() >= n; }, limit);
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
};

}  // namespace quorin::testing
