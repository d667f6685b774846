#include "quorin/lib/renderer/bridge/outbox.h"

namespace quorin::renderer::bridge {

bool Outbox::FullLocked() const {
  const std::size_t behind = in_flight_ > 0 ? in_flight_ - 1 : 0;
  return messages_.size() + behind >= capacity_;
}

bool Outbox::Push(std::string message) {
  std::unique_lock lock(mu_);
  space_.wait(lock, [&] { return closed_ || !FullLocked(); });
  if (closed_) return false;
  messages_.push_back(std::move(message));
  if (!held_) ready_.notify_one();
  return true;
}

void Outbox::Prime(std::string message) {
  std::lock_guard lock(mu_);
  if (closed_) return;
  messages_.push_back(std::move(message));
  ready_.notify_one();
}

bool Outbox::Claim() {
  std::lock_guard lock(mu_);
  if (closed_ || held_ || !messages_.empty()) return false;
  held_ = true;
  return true;
}

void Outbox::Release(std::optional<std::string> unsent, bool flush) {
  std::lock_guard lock(mu_);
  held_ = false;
  if (closed_) return;
  if (unsent) messages_.push_front(std::move(*unsent));
  flush_ = flush_ || flush;
  if (flush_ || !messages_.empty()) ready_.notify_one();
}

std::optional<std::vector<std::string>> Outbox::NextBatch() {
  std::unique_lock lock(mu_);
  ready_.wait(lock, [&] { return closed_ || (!held_ && (flush_ || !messages_.empty())); });
  if (closed_) return std::nullopt;
  std::vector<std::string> batch;
  batch.reserve(messages_.size());
  for (auto& message : messages_) batch.push_back(std::move(message));
  messages_.clear();
  held_ = true;
  in_flight_ = batch.size();
  flush_ = false;
  if (batch.size() > 0) space_.notify_all();  // all but the first no longer count as queued
  return batch;
}

void Outbox::Written() {
  std::lock_guard lock(mu_);
  held_ = false;
  in_flight_ = 0;
  space_.notify_all();
}

void Outbox::Close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  messages_.clear();
  ready_.notify_all();
  space_.notify_all();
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
