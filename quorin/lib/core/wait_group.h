#pragma once
// WaitGroup: counts running tasks; Wait returns once the count is zero. Any thread.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace quorin {

class WaitGroup {
 public:
  // The count alone, without the lock, unless it reaches zero: many threads count their tasks
  // in and out here, and only Wait needs to hear of zero.
  void Add(int n = 1) {
    if (count_.fetch_add(n) + n > 0) return;
    std::lock_guard lock(mu_);  // a waiter is either asleep already or yet to check the count
    zero_.notify_all();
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
