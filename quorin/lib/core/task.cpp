#include "quorin/lib/core/task.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quorin {
namespace {

class TaskPool {
 public:
  void Submit(std::function<void()> task) {
    std::lock_guard lock(mu_);
    tasks_.push_back(std::move(task));
    if (idle_ >= tasks_.size()) {
      ready_.notify_one();
      return;
    }
    // Every thread is busy (or already promised to a queued task): grow.
    ++idle_;
    std::thread([this] { Work(); }).detach();
  }

 private:
  void Work() {
    std::unique_lock lock(mu_);
    for (;;) {
      if (!ready_.wait_for(lock, std::chrono::seconds(30), [&] { return !tasks_.empty(); })) {
        --idle_;
        return;  // retire after a quiet spell
      }
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      --idle_;
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
      ++idle_;
    }
  }

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  std::size_t idle_ = 0;  // threads waiting for a task, counting ones just started
};

TaskPool& Pool() {
  // Never destroyed: detached workers may still hold it while the process exits.
  static auto* pool = new TaskPool;
  return *pool;
}

}  // namespace

void Go(std::function<void()> task) { Pool().Submit(std::move(task)); }

}  // namespace quorin
