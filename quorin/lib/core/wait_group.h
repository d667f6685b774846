#pragma once
// WaitGroup: counts running tasks; Wait returns once the count is zero. Any thread.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace quorin {

class WaitGroup {
 public:
  // Without the lock while the count stays above zero: many threads count their tasks in and
  // out here, and only Wait needs to hear of zero. Reaching zero happens under the lock, so that
  // a waiter that sees zero (and may destroy the group) does so only after this call is done
  // with the group.
  void Add(int n = 1) {
    int current = count_.load();
    while (current + n > 0) {
      if (count_.compare_exchange_weak(current, current + n)) return;
    }
    std::lock_guard lock(mu_);
    if (count_.fetch_add(n) + n <= 0) zero_.notify_all();
  }
  void Done() { Add(-1); }
  void Wait() {
    std::unique_lock lock(mu_);
    zero_.wait(lock, [&] { return count_.load() <= 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable zero_;
  std::atomic<int> count_ = 0;
};

}  // namespace quorin
