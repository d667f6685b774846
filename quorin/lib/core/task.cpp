#include "quorin/lib/core/task.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "quorin/lib/core/brief_lock.h"

namespace quorin {
namespace {

using namespace std::chrono_literals;

constexpr auto kIdleLifetime = 30s;

// Tasks wait in one queue. A thread is either running a task, searching (awake, about to take
// the next task or go to sleep) or asleep, and the pool keeps one rule: while a task waits, some
// thread is searching. A submission wakes or starts a thread only when none is searching, and a
// thread that takes a task and leaves others behind wakes the next one itself. So a task that
// blocks never holds up another, yet a burst of submissions costs the submitter one wake-up, not
// one each: the wake-ups pass along the threads that take the tasks.
//
// Sleepers are woken most recently asleep first: under a steady load the same few stay warm while
// the others reach their idle lifetime and retire.
class TaskPool {
 public:
  void Submit(std::function<void()> task) {
    LockBriefly(mu_);
    tasks_.push_back(std::move(task));
    const bool grow = searching_ == 0 && wakeOne();
    mu_.unlock();
    if (grow) spawn();
  }

 private:
  struct Sleeper {
    std::condition_variable wake;
    bool woken = false;  // under the pool's lock
  };

  // Under the lock: makes one more thread search. True when that has to be a new thread, to be
  // started once the lock is released.
  bool wakeOne() {
    ++searching_;
    if (sleepers_.empty()) return true;
    Sleeper* sleeper = sleepers_.back();
    sleepers_.pop_back();
    sleeper->woken = true;
    // Under the lock: once it is released the sleeper may wake by itself, retire and be gone.
    sleeper->wake.notify_one();
    return false;
  }

  // Out of threads, the task waits for the next thread to finish its own rather than the
  // process ending.
  void spawn() {
    try {
      std::thread([this] { Work(); }).detach();
    } catch (const std::system_error&) {
      LockBriefly(mu_);
      --searching_;
      mu_.unlock();
    }
  }

  // Starts searching (counted by whoever started it) and ends on retiring.
  void Work() {
    Sleeper self;
    auto lock = BriefLock(mu_);
    for (;;) {
      while (tasks_.empty()) {
        --searching_;
        sleepers_.push_back(&self);
        self.woken = false;
        if (!self.wake.wait_for(lock, kIdleLifetime, [&] { return self.woken; })) {
          std::erase(sleepers_, &self);
          return;  // retire after a quiet spell
        }
        // Woken as a searcher, counted by the waker.
      }
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      --searching_;
      const bool grow = !tasks_.empty() && searching_ == 0 && wakeOne();
      lock.unlock();
      if (grow) spawn();
      task();
      task = nullptr;  // whatever it captured goes now, not when the next task arrives
      lock = BriefLock(mu_);
      ++searching_;
    }
  }

  std::mutex mu_;  // held for a few instructions at a time, by every thread
  std::deque<std::function<void()>> tasks_;
  std::size_t searching_ = 0;
  std::vector<Sleeper*> sleepers_;  // most recently asleep last
};

TaskPool& Pool() {
  // Never destroyed: detached workers may still hold it while the process exits.
  static auto* pool = new TaskPool;
  return *pool;
}

}  // namespace

void Go(std::function<void()> task) { Pool().Submit(std::move(task)); }

}  // namespace quorin
