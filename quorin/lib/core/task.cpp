#include "quorin/lib/core/task.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "quorin/lib/core/brief_lock.h"

namespace quorin {
namespace {

using namespace std::chrono_literals;

constexpr auto kIdleLifetime = 30s;
constexpr auto kSpinTime = 20us;

// Each idle thread waits on a condition of its own and a task is handed to one thread directly,
// so a submission wakes exactly that thread. The most recently idle thread is taken first: under
// a steady load the same few stay warm while the others reach their idle lifetime and retire.
class TaskPool {
 public:
  void Submit(std::function<void()> task) {
    LockBriefly(idleMu_);
    if (idle_.empty()) {
      idleMu_.unlock();
      // Every thread is busy: grow.
      std::thread([this, task = std::move(task)]() mutable { Work(std::move(task)); }).detach();
      return;
    }
    Worker* worker = idle_.back();
    idle_.pop_back();
    idleMu_.unlock();
    // Off the list, the worker waits for this task and cannot retire (see Work).
    std::lock_guard lock(worker->mu);
    worker->task = std::move(task);
    worker->handed.store(true, std::memory_order_release);
    if (worker->sleeping) worker->wake.notify_one();
  }

 private:
  struct Worker {
    std::mutex mu;
    std::condition_variable wake;
    std::function<void()> task;       // handed over under mu
    std::atomic<bool> handed{false};  // task is set: seen by a spinning worker without mu
    bool sleeping = false;            // under mu: a hand-over has to wake it
  };

  // A thread that has just finished a task watches for the next one for a moment before it
  // sleeps: under load the next task comes within microseconds, and waking a sleeper costs the
  // submitter a system call and the task a scheduler round trip.
  static void spinFor(const Worker& self) {
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (int spin = 1;; ++spin) {
      if (self.handed.load(std::memory_order_acquire)) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      if (spin % 64 == 0 && std::chrono::steady_clock::now() >= until) return;
    }
  }

  void Work(std::function<void()> task) {
    Worker self;
    for (;;) {
      task();
      task = nullptr;  // whatever it captured goes now, not when the next task arrives
      LockBriefly(idleMu_);
      idle_.push_back(&self);
      idleMu_.unlock();
      spinFor(self);
      std::unique_lock lock(self.mu);
      self.sleeping = true;
      const bool handed =
          self.wake.wait_for(lock, kIdleLifetime, [&] { return self.task != nullptr; });
      self.sleeping = false;
      if (!handed) {
        lock.unlock();
        LockBriefly(idleMu_);
        const auto listed = std::find(idle_.begin(), idle_.end(), &self);
        const bool retire = listed != idle_.end();
        if (retire) idle_.erase(listed);
        idleMu_.unlock();
        if (retire) return;  // after a quiet spell
        // A submitter took it off the list just now: its task is on the way.
        lock.lock();
        self.sleeping = true;
        self.wake.wait(lock, [&] { return self.task != nullptr; });
        self.sleeping = false;
      }
      task = std::move(self.task);
      self.task = nullptr;
      self.handed.store(false, std::memory_order_relaxed);
    }
  }

  std::mutex idleMu_;  // held for a few instructions by every finishing thread and submitter
  std::vector<Worker*> idle_;  // most recently idle last
};

TaskPool& Pool() {
  // Never destroyed: detached workers may still hold it while the process exits.
  static auto* pool = new TaskPool;
  return *pool;
}

}  // namespace

void Go(std::function<void()> task) { Pool().Submit(std::move(task)); }

}  // namespace quorin
