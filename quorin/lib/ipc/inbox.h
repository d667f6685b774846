#pragma once
// Inbox: the dispatcher's messages, processed one turn at a time and in the order they were
// delivered.
//
// Whoever holds the turn processes a run of messages, then calls Finish (or FinishOrContinue, to
// take on what was queued meanwhile). A delivering thread
// that finds the turn free (and a worker there: Open) takes it, together with whatever is queued:
// it processes the queued messages and then its own, so a page that waits for each answer costs
// no hand-over to another thread, and under load no single thread has to do every turn.
// A delivering thread that finds the turn taken spins for it a few microseconds, as long as a
// turn takes, so that its message's call stays on its own thread. Otherwise the message is
// queued, at most `capacity` (the delivering thread blocking while that many wait), for the next
// turn: the worker's, or a later delivery's. (Delivering threads that slept until a busy turn was
// free would pass it from one sleeper to the next, one wake-up at a time: slower than queueing.)
//
// Before Open and after Stop, every message is queued for the worker, as it would be for a
// worker not yet running or gone. Stop is a hand-over: it returns once the worker has taken it,
// which it does between turns and only when nothing is queued. Any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "quorin/lib/core/brief_lock.h"
#include "quorin/lib/core/waiting.h"

namespace quorin::ipc {

template <typename T>
class Inbox {
 public:
  // `turnPatience`: how long a delivery that finds the turn taken waits for it before queueing;
  // by default TurnPatience() (waiting.h) at each delivery.
  explicit Inbox(std::size_t capacity,
                 std::optional<std::chrono::microseconds> turnPatience = std::nullopt)
      : capacity_(capacity), turn_patience_(turnPatience) {}
  Inbox(const Inbox&) = delete;
  Inbox& operator=(const Inbox&) = delete;

  // Empty once the message is queued. Otherwise the caller holds the turn and is to process
  // these, in order: the queued messages and, last, its own.
  std::vector<T> Deliver(T message) {
    if (turn_taken_.load(std::memory_order_relaxed)) awaitTurnBriefly();
    auto lock = BriefLock(mu_);
    if (open_ && !turn_taken_) {
      turn_taken_ = true;
      std::vector<T> run = takeQueued();
      run.push_back(std::move(message));
      return run;
    }
    if (messages_.size() >= capacity_) {
      ++senders_waiting_;
      space_.wait(lock, [&] { return messages_.size() < capacity_; });
      --senders_waiting_;
    }
    messages_.push_back(std::move(message));
    queued_.store(messages_.size());
    wakeWorker();
    return {};
  }

  // Ends the turn taken by Deliver or Next, unless messages were queued during it: then the
  // caller keeps the turn and gets them to process next, which spares waking the worker.
  std::vector<T> FinishOrContinue() {
    auto lock = BriefLock(mu_);
    if (!messages_.empty() && !stop_pending_) return takeQueued();
    turn_taken_ = false;
    wakeWorker();
    return {};
  }

  // Ends the turn taken by Deliver or Next.
  void Finish() {
    auto lock = BriefLock(mu_);
    turn_taken_ = false;
    wakeWorker();
  }

  // A worker is there: delivering threads may take turns.
  void Open() {
    auto lock = BriefLock(mu_);
    open_ = true;
  }

  // True when a worker is there and every message delivered so far has been processed: none is
  // queued and no turn is taken. Never waits and takes no lock, so that callers with a message
  // that needs no place among later ones can process it themselves, without queueing for each
  // other: it already comes after everything they could have seen delivered.
  bool AllProcessed() const {
    // The count first: a turn is taken before it takes the queued messages off the count, so a
    // message no longer counted is seen in the turn. Read the other way round, a message could
    // move from the queue to a turn between the two reads and be seen in neither.
    if (queued_.load() != 0) return false;
    return !turn_taken_.load() && open_.load();
  }

  // The worker: everything queued, with the turn; nullopt once it has taken a stop.
  std::optional<std::vector<T>> Next() {
    auto lock = BriefLock(mu_);
    ++worker_waiting_;
    ready_.wait(lock, [&] { return !turn_taken_ && (!messages_.empty() || stop_pending_); });
    --worker_waiting_;
    if (!messages_.empty()) {
      turn_taken_ = true;
      return takeQueued();
    }
    stop_pending_ = false;
    open_ = false;
    stop_taken_ = true;
    space_.notify_all();
    return std::nullopt;
  }

  void Stop() {
    auto lock = BriefLock(mu_);
    space_.wait(lock, [&] { return !stop_pending_; });
    stop_pending_ = true;
    stop_taken_ = false;
    wakeWorker();
    space_.wait(lock, [&] { return stop_taken_; });
  }

 private:
  std::vector<T> takeQueued() {
    std::vector<T> run;
    run.reserve(messages_.size() + 1);
    for (auto& message : messages_) run.push_back(std::move(message));
    messages_.clear();
    queued_.store(0);
    if (senders_waiting_ > 0) space_.notify_all();
    return run;
  }

  void wakeWorker() {
    if (worker_waiting_ > 0 && !turn_taken_ && (!messages_.empty() || stop_pending_)) {
      ready_.notify_one();
    }
  }

  // A turn takes a microsecond or two. Waiting that long for it, rather than leaving the message
  // to the turn's holder, keeps the message's call, and the answer's writing, on the thread that
  // delivered it: a bridge session's reading thread, which writes to the same socket next.
  void awaitTurnBriefly() {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + turn_patience_.value_or(TurnPatience());
    while (turn_taken_.load(std::memory_order_relaxed)) {
      for (int spin = 0; spin < 16; ++spin) PauseCPU();
      if (Clock::now() >= until) return;
    }
  }

  const std::size_t capacity_;
  const std::optional<std::chrono::microseconds> turn_patience_;
  std::mutex mu_;
  std::condition_variable ready_;  // the worker: something queued or a stop, and a free turn
  std::condition_variable space_;  // senders: room in the queue; Stop: the stop was taken
  std::deque<T> messages_;
  // Written under mu_; read without it by AllProcessed, and turnTaken_ also to spin.
  std::atomic<bool> open_{false};
  std::atomic<bool> turn_taken_{false};
  std::atomic<std::size_t> queued_{0};  // messages_.size()
  bool stop_pending_ = false;
  bool stop_taken_ = false;
  std::size_t worker_waiting_ = 0;
  std::size_t senders_waiting_ = 0;
};

}  // namespace quorin::ipc
