#include "quorin/lib/core/task.h"

#include <algorithm>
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
    worker->wake.notify_one();
  }

 private:
  struct Worker {
    std::mutex mu;
    std::condition_variable wake;
    std::function<void()> task;  // handed over under mu
  };

  void Work(std::function<void()> task) {
    Worker self;
    for (;;) {
      task();
      task = nullptr;  // whatever it captured goes now, not when the next task arrives
      LockBriefly(idleMu_);
      idle_.push_back(&self);
      idleMu_.unlock();
      std::unique_lock lock(self.mu);
      const bool handed =
          self.wake.wait_for(lock, kIdleLifetime, [&] { return self.task != nullptr; });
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
        self.wake.wait(lock, [&] { return self.task != nullptr; });
      }
      task = std::move(self.task);
      self.task = nullptr;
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
