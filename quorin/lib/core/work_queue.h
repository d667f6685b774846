#pragma once
// WorkQueue: a bounded queue of items plus a stop lane, behind one mutex, so that a worker waits
// for "stop or next item" in one place and never polls.
//
// - Push blocks while `item_capacity` items are queued; nothing is ever dropped.
// - PushStop with stop capacity 0 is a hand-over: it returns only once the worker has taken the
//   signal. With capacity N > 0 it returns as soon as the signal is queued (blocking while N are).
// - Next returns the items queued before a stop signal, then the signal: items pushed after it
//   wait behind it, so that a producer that never pauses cannot keep a worker from stopping.
//
// Any thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace quorin {

template <typename T>
class WorkQueue {
 public:
  WorkQueue(std::size_t item_capacity, std::size_t stop_capacity)
      : item_capacity_(item_capacity), stop_capacity_(stop_capacity) {}
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  void Push(T item) {
    std::unique_lock lock(mu_);
    waitForSpace(lock, [&] { return items_.size() < item_capacity_; });
    items_.push_back(std::move(item));
    wakeTaker();
  }

  void PushStop() {
    std::unique_lock lock(mu_);
    if (stop_capacity_ == 0) {
      // Hand-over: wait for a free slot of one, then until the worker has taken it.
      waitForSpace(lock, [&] { return stops_ == 0; });
      ++stops_;
      items_ahead_of_stops_.push_back(items_.size());
      const auto ticket = ++stops_pushed_;
      wakeTaker();
      waitForSpace(lock, [&] { return stops_taken_ >= ticket; });
      return;
    }
    waitForSpace(lock, [&] { return stops_ < stop_capacity_; });
    ++stops_;
    items_ahead_of_stops_.push_back(items_.size());
    ++stops_pushed_;
    wakeTaker();
  }

  // Blocks until a stop signal (returns nullopt) or an item is available.
  std::optional<T> Next() {
    std::unique_lock lock(mu_);
    if (stops_ == 0 && items_.empty()) {
      ++takers_waiting_;
      ready_.wait(lock, [&] { return stops_ > 0 || !items_.empty(); });
      --takers_waiting_;
    }
    if (!items_.empty() && (stops_ == 0 || items_ahead_of_stops_.front() > 0)) {
      T item = std::move(items_.front());
      items_.pop_front();
      for (auto& ahead : items_ahead_of_stops_) --ahead;
      wakeSenders();
      return item;
    }
    --stops_;
    items_ahead_of_stops_.pop_front();
    ++stops_taken_;
    wakeSenders();
    return std::nullopt;
  }

  std::size_t size() const {
    std::lock_guard lock(mu_);
    return items_.size();
  }

 private:
  // Waking costs a system call per waiter, so it is done only when someone waits: a busy
  // worker and unblocked senders hand items over with the lock alone.
  template <typename Ready>
  void waitForSpace(std::unique_lock<std::mutex>& lock, Ready ready) {
    if (ready()) return;
    ++senders_waiting_;
    space_.wait(lock, ready);
    --senders_waiting_;
  }
  void wakeTaker() {
    if (takers_waiting_ > 0) ready_.notify_one();
  }
  // All of them: senders wait for different things (space, or their stop being taken).
  void wakeSenders() {
    if (senders_waiting_ > 0) space_.notify_all();
  }

  const std::size_t item_capacity_;
  const std::size_t stop_capacity_;
  mutable std::mutex mu_;
  std::condition_variable ready_;  // an item or a stop arrived
  std::condition_variable space_;  // an item or a stop was taken
  std::deque<T> items_;
  std::size_t stops_ = 0;
  // For each stop signal, in order: how many items were queued before it and are still there.
  std::deque<std::size_t> items_ahead_of_stops_;
  std::size_t takers_waiting_ = 0;
  std::size_t senders_waiting_ = 0;
  unsigned long long stops_pushed_ = 0;
  unsigned long long stops_taken_ = 0;
};

}  // namespace quorin
