#include "quorin/lib/core/task.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "quorin/lib/core/brief_lock.h"
#include "quorin/lib/core/waiting.h"

namespace quorin {
namespace {

using Clock = std::chrono::steady_clock;

// The watcher of kept tasks sleeps for good after this many checks with nothing kept.
constexpr int kQuietChecks = 100;

thread_local int keepingScopes = 0;
thread_local std::uint64_t submittedHere = 0;

// Tasks wait in one queue. A thread is either running a task, searching (awake, about to take
// the next task or go to sleep) or asleep, and the pool keeps one rule: while a task waits, some
// thread is searching. A submission wakes or starts a thread only when none is searching, and a
// thread that takes a task and leaves others behind wakes the next one itself. So a task that
// blocks never holds up another, yet a burst of submissions costs the submitter one wake-up, not
// one each: the wake-ups pass along the threads that take the tasks.
//
// Tasks submitted under KeepTasksHere wait on their thread's own list instead, outside the rule;
// a watcher moves them to the queue once they have waited longer than KeptPatience().
//
// Where TaskSpin() is set (waiting.h), a searcher whose last wait for a task was short spins a
// while before it sleeps (spinFor). By default it sleeps at once.
//
// Sleepers are woken most recently asleep first: under a steady load the same few stay warm while
// the others reach their idle lifetime and retire.
class TaskPool {
 public:
  void Submit(std::function<void()> task) {
    if (current_ != nullptr && keepingScopes > 0 && watcher_running_.load()) {
      keep(std::move(task));
      return;
    }
    LockBriefly(mu_);
    tasks_.push_back(std::move(task));
    queued_.store(tasks_.size(), std::memory_order_relaxed);
    Wake wake;
    if (searching_ == 0) wake = wakeOne();
    mu_.unlock();
    finish(std::move(wake));
  }

 private:
  // Shared with a thread that has chosen it to wake and has yet to notify it.
  struct Worker : std::enable_shared_from_this<Worker> {
    std::condition_variable wake;
    bool woken = false;  // under the pool's lock
    // Tasks kept by this thread, and since when the first has waited. A lock of their own: the
    // thread and the watcher are all that take it, where the pool's lock is taken by every thread.
    std::mutex keptMu;
    std::deque<std::function<void()>> kept;
    Clock::time_point keptSince;
    // kept.size(), for the watcher to tell whether any are kept without taking every lock. One
    // count per thread rather than one for the pool: every thread that keeps a task writes it.
    std::atomic<std::size_t> keptCount = 0;
  };

  void keep(std::function<void()> task) {
    Worker* self = current_;
    // Counted before it is there to be taken, and before asking whether the watcher sleeps:
    // the watcher stores that it sleeps before it reads the counts.
    self->keptCount.fetch_add(1);
    {
      std::lock_guard lock(self->keptMu);
      if (self->kept.empty()) self->keptSince = Clock::now();
      self->kept.push_back(std::move(task));
    }
    if (watcher_asleep_.load()) {
      std::lock_guard lock(mu_);
      watcher_asleep_ = false;
      watcher_wake_.notify_one();
    }
  }

  // The next task this thread kept, or none. Never under the pool's lock.
  static std::function<void()> takeKept(Worker& self) {
    std::lock_guard lock(self.keptMu);
    if (self.kept.empty()) return nullptr;
    std::function<void()> task = std::move(self.kept.front());
    self.kept.pop_front();
    if (!self.kept.empty()) self.keptSince = Clock::now();
    return task;
  }

  // What is left to do once the lock is released: wake a sleeper, start a thread, or nothing.
  struct Wake {
    std::shared_ptr<Worker> sleeper;
    bool spawn = false;
  };

  // Under the lock: makes one more thread search, a sleeper if there is one. Chosen, the sleeper
  // no longer retires, and the reference keeps it until it is notified.
  Wake wakeOne() {
    ++searching_;
    if (sleepers_.empty()) return {nullptr, true};
    Worker* sleeper = sleepers_.back();
    sleepers_.pop_back();
    sleeper->woken = true;
    return {sleeper->shared_from_this(), false};
  }

  // Not under the lock: a sleeper notified while the lock is held wakes only to wait for it, and
  // the notifier then has to wake it a second time when it lets go.
  void finish(Wake wake) {
    if (wake.sleeper) {
      wake.sleeper->wake.notify_one();
    } else if (wake.spawn) {
      spawn();
    }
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
    startWatcher();
  }

  // Started with the first thread of the pool. Without it, tasks are never kept.
  void startWatcher() {
    {
      std::lock_guard lock(mu_);
      if (watcher_started_) return;
      watcher_started_ = true;
    }
    try {
      std::thread([this] { Watch(); }).detach();
    } catch (const std::system_error&) {
      return;  // kept tasks would have no rescue: keep none
    }
    watcher_running_ = true;
  }

  // The framework catches what the application's callables throw where it knows what they are;
  // this is the last resort, so that a task that throws ends neither its thread nor the process.
  static void runCaught(std::function<void()>& task) {
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quorin: a task threw: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "quorin: a task threw an exception that is not a std::exception\n");
    }
  }

  // Starts searching (counted by whoever started it) and ends on retiring.
  void Work() {
    const auto owned = std::make_shared<Worker>();
    Worker& self = *owned;
    current_ = &self;
    auto lock = BriefLock(mu_);
    workers_.push_back(&self);
    auto idleSince = Clock::now();
    bool shortIdle = false;
    for (;;) {
      while (tasks_.empty()) {
        if (shortIdle && maySpin() && spinFor(lock)) break;
        --searching_;
        sleepers_.push_back(&self);
        self.woken = false;
        if (!self.wake.wait_for(lock, IdleLifetime(), [&] { return self.woken; })) {
          std::erase(sleepers_, &self);
          std::erase(workers_, &self);
          return;  // retire after a quiet spell
        }
        // Woken as a searcher, counted by the waker.
      }
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      queued_.store(tasks_.size(), std::memory_order_relaxed);
      --searching_;
      Wake wake;
      if (!tasks_.empty() && searching_ == 0) wake = wakeOne();
      lock.unlock();
      finish(std::move(wake));
      const auto spin = TaskSpin();
      shortIdle = spin.count() > 0 && Clock::now() - idleSince < spin;
      do {
        runCaught(task);
        task = takeKept(self);  // and whatever the last one captured goes now
        if (task) self.keptCount.fetch_sub(1, std::memory_order_relaxed);
      } while (task);
      lock = BriefLock(mu_);
      ++searching_;
      idleSince = Clock::now();
    }
  }

  // Under the lock. Spinning pays only while CPUs are free: with many tasks running (or blocked,
  // which cannot be told apart here) a spinner would take a CPU from them, and a spinner that is
  // not running holds up the tasks submitted while it counts as searching.
  bool maySpin() const {
    // Threads just started or woken count as searching before they are among the workers.
    const std::size_t idle = sleepers_.size() + searching_;
    return spinners_ == 0 && (idle >= workers_.size() || workers_.size() - idle < spin_cpus_);
  }

  // Under the lock, which it releases meanwhile: a searcher whose last wait for a task was short
  // waits for the next one awake, a while, before it sleeps. Submitters then find it searching
  // and wake nobody: under a stream of short tasks that spares a wake-up per task, and with
  // longer gaps it never starts. One spinner at a time. True when a task has come.
  bool spinFor(std::unique_lock<std::mutex>& lock) {
    ++spinners_;
    lock.unlock();
    const auto until = Clock::now() + TaskSpin();
    do {
      for (int i = 0; i < 32; ++i) PauseCPU();
    } while (queued_.load(std::memory_order_relaxed) == 0 && Clock::now() < until);
    lock = BriefLock(mu_);
    --spinners_;
    return !tasks_.empty();
  }

  // Checks the kept tasks every KeptPatience() while there are any, and hands those that waited
  // too long to the queue.
  void Watch() {
    auto lock = BriefLock(mu_);
    int quiet = 0;
    for (;;) {
      if (!anyKept() && quiet >= kQuietChecks) {
        watcher_asleep_ = true;
        // Rechecked after the store: a task kept meanwhile either sees the watcher asleep and
        // wakes it, or is counted here.
        if (!anyKept()) {
          watcher_wake_.wait(lock, [&] { return !watcher_asleep_.load(); });
        }
        watcher_asleep_ = false;
        quiet = 0;
      }
      watcher_wake_.wait_for(lock, KeptPatience());
      if (!anyKept()) {
        ++quiet;
        continue;
      }
      quiet = 0;
      if (releaseOverdue() && searching_ == 0) {
        Wake wake = wakeOne();
        lock.unlock();
        finish(std::move(wake));
        lock = BriefLock(mu_);
      }
    }
  }

  // Under the lock, which keeps the list of workers. A hint, exact once all is quiet.
  bool anyKept() const {
    for (const Worker* worker : workers_) {
      if (worker->keptCount.load() != 0) return true;
    }
    return false;
  }

  // Under the lock. True when it moved tasks to the queue.
  bool releaseOverdue() {
    const auto overdue = Clock::now() - KeptPatience();
    bool moved = false;
    for (Worker* worker : workers_) {
      std::lock_guard kept(worker->keptMu);
      if (worker->kept.empty() || worker->keptSince > overdue) continue;
      worker->keptCount.fetch_sub(worker->kept.size(), std::memory_order_relaxed);
      for (auto& task : worker->kept) tasks_.push_back(std::move(task));
      queued_.store(tasks_.size(), std::memory_order_relaxed);
      worker->kept.clear();
      moved = true;
    }
    return moved;
  }

  static thread_local Worker* current_;  // this thread's, on the pool's threads

  std::mutex mu_;  // held for a few instructions at a time, by every thread
  std::deque<std::function<void()>> tasks_;
  std::size_t searching_ = 0;
  std::size_t spinners_ = 0;
  const std::size_t spin_cpus_ = std::max(1u, std::thread::hardware_concurrency() / 2);
  std::atomic<std::size_t> queued_ = 0;  // tasks_.size(), for a spinner to watch without the lock
  std::vector<Worker*> sleepers_;        // most recently asleep last
  std::vector<Worker*> workers_;
  bool watcher_started_ = false;
  // Read by every submission and written about never: on a line of their own, away from the
  // fields above, which change with every task.
  alignas(64) std::atomic<bool> watcher_running_ = false;
  std::atomic<bool> watcher_asleep_ = false;
  std::condition_variable watcher_wake_;
};

thread_local TaskPool::Worker* TaskPool::current_ = nullptr;

TaskPool& Pool() {
  // Never destroyed: detached workers may still hold it while the process exits.
  static auto* pool = new TaskPool;
  return *pool;
}

}  // namespace

void Go(std::function<void()> task) {
  ++submittedHere;
  Pool().Submit(std::move(task));
}

std::uint64_t TasksSubmittedHere() { return submittedHere; }

KeepTasksHere::KeepTasksHere() { ++keepingScopes; }
KeepTasksHere::~KeepTasksHere() { --keepingScopes; }

}  // namespace quorin
