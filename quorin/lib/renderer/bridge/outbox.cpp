/*
 * Queues messages for a page and lets one party write at a time, either a sender that claimed the
 * empty outbox or the writer with its batch. A successful Claim must be followed by Release, and a
 * batch by Written, or NextBatch waits until Close. Bytes stay charged while they are being
 * written, not just while they wait.
 */
#include "quorin/lib/renderer/bridge/outbox.h"

namespace quorin::renderer::bridge {

void Outbox::AddLocked(std::string message, Kind kind, bool front) {
  const std::size_t cost = Cost(message);
  bytes_ += cost;
  if (kind == Kind::event) event_bytes_ += cost;
  if (front) {
    messages_.push_front({std::move(message), kind});
  } else {
    messages_.push_back({std::move(message), kind});
  }
}

bool Outbox::Push(std::string message, Kind kind) {
  std::lock_guard lock(mu_);
  if (closed_) return false;
  AddLocked(std::move(message), kind, false);
  // While someone holds the outbox a wake-up would be useless: Release notifies, and after Written
  // the next NextBatch looks at the queue itself.
  if (!held_) ready_.notify_one();
  return true;
}

bool Outbox::Claim() {
  std::lock_guard lock(mu_);
  if (closed_ || held_ || !messages_.empty()) return false;
  held_ = true;
  return true;
}

void Outbox::Release(std::optional<std::string> unsent, Kind kind, std::size_t unflushed) {
  std::lock_guard lock(mu_);
  held_ = false;
  if (closed_) return;
  // Goes to the front because it was claimed before anything now queued was pushed.
  if (unsent) AddLocked(std::move(*unsent), kind, true);
  if (unflushed > 0) {
    // Released with the writer's next batch, which finishes the write.
    bytes_ += unflushed;
    if (kind == Kind::event) event_bytes_ += unflushed;
    flush_ = true;
  }
  if (flush_ || !messages_.empty()) ready_.notify_one();
}

std::optional<std::vector<std::string>> Outbox::NextBatch() {
  std::unique_lock lock(mu_);
  ready_.wait(lock, [&] { return closed_ || (!held_ && (flush_ || !messages_.empty())); });
  if (closed_) return std::nullopt;
  std::vector<std::string> batch;
  batch.reserve(messages_.size());
  for (auto& message : messages_) batch.push_back(std::move(message.text));
  messages_.clear();
  held_ = true;
  flush_ = false;
  // Messages pushed during the write are charged on top: with 100 here and 40 added, Written
  // leaves 40.
  batch_bytes_ = bytes_.load();
  batch_event_bytes_ = event_bytes_.load();
  return batch;
}

void Outbox::Written() {
  std::lock_guard lock(mu_);
  held_ = false;
  bytes_ -= batch_bytes_;
  event_bytes_ -= batch_event_bytes_;
  batch_bytes_ = batch_event_bytes_ = 0;
}

void Outbox::Close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  messages_.clear();
  // The batch being written, if any, stays charged until Written.
  bytes_.store(batch_bytes_);
  event_bytes_.store(batch_event_bytes_);
  ready_.notify_all();
}

bool Outbox::closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

std::size_t Outbox::size() const {
  std::lock_guard lock(mu_);
  return messages_.size();
}


}  // namespace quorin::renderer::bridge
