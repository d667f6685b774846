#include "quorin/lib/renderer/script_queue.h"

#include <utility>
#include <vector>

#include "quorin/lib/renderer/page_scripts.h"

namespace quorin::renderer {

ScriptQueue::ScriptQueue(DispatchFunc dispatch, EvaluateFunc evaluate, Limits limits)
    : dispatch_(std::move(dispatch)), evaluate_(std::move(evaluate)), limits_(limits) {}

void ScriptQueue::add(Entry entry) {
  std::unique_lock lock(lock_);
  // The main thread must not wait: it is the one that makes room.
  if (std::this_thread::get_id() != main_thread_) {
    room_.wait(lock, [this] { return closed_ || page_stuck_ || waiting_bytes_ < limits_.bytes; });
  }
  if (closed_) return;
  if (page_stuck_ && waiting_bytes_ >= limits_.bytes &&
      std::this_thread::get_id() != main_thread_) {
    const bool first = !dropped_since_stuck_;
    dropped_since_stuck_ = true;
    lock.unlock();
    if (first && on_first_drop_) on_first_drop_();
    return;
  }
  waiting_bytes_ += entry.text.size();
  waiting_.push_back(std::move(entry));
  // Posted even when the engine is full and the pump will find no room: the main thread, which
  // waits awake for a moment after a page message for the answer it started, sees by the post
  // that the answer is in hand and stops waiting.
  const bool queuePump = !pump_queued_;
  if (queuePump) pump_queued_ = true;
  lock.unlock();
  if (queuePump) dispatch_([this] { pump(); });
}

ScriptQueue::Entry ScriptQueue::takeNext() {
  Entry first = std::move(waiting_.front());
  waiting_.pop_front();
  waiting_bytes_ -= first.text.size();
  std::size_t batchBytes = first.text.size();
  const auto joinsBatch = [&] {
    return !waiting_.empty() && waiting_.front().kind == Kind::Batchable &&
           batchBytes + waiting_.front().text.size() <= limits_.batchBytes;
  };
  if (first.kind != Kind::Batchable || !joinsBatch()) return first;
  std::vector<std::string> scripts{std::move(first.text)};
  while (joinsBatch()) {
    batchBytes += waiting_.front().text.size();
    waiting_bytes_ -= waiting_.front().text.size();
    scripts.push_back(std::move(waiting_.front().text));
    waiting_.pop_front();
  }
  return {batchScript(scripts), Kind::Batchable};
}

void ScriptQueue::pump() {
  std::unique_lock lock(lock_);
  pump_queued_ = false;
  // A finished evaluation reported inside evaluate_ (no page to run it) only frees its place: this
  // loop goes on, instead of a pump nested in it.
  if (pumping_) return;
  pumping_ = true;
  while (!closed_ && in_engine_ < limits_.inEngine && !waiting_.empty()) {
    Entry next = takeNext();
    ++in_engine_;
    lock.unlock();
    room_.notify_all();
    evaluate_(next.text, next.kind == Kind::Stylesheet, [this] { finished(); });
    lock.lock();
  }
  pumping_ = false;
}

void ScriptQueue::finished() {
  {
    std::lock_guard lock(lock_);
    --in_engine_;
  }
  pump();
}

void ScriptQueue::SetPageStuck(bool stuck) {
  {
    std::lock_guard lock(lock_);
    page_stuck_ = stuck;
    dropped_since_stuck_ = false;
  }
  room_.notify_all();
}

void ScriptQueue::Drop() {
  {
    std::lock_guard lock(lock_);
    waiting_.clear();
    waiting_bytes_ = 0;
  }
  room_.notify_all();
}

void ScriptQueue::Close() {
  {
    std::lock_guard lock(lock_);
    closed_ = true;
    waiting_.clear();
    waiting_bytes_ = 0;
  }
  room_.notify_all();
}

}  // namespace quorin::renderer
