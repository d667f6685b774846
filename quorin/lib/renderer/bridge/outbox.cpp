#include "quorin/lib/renderer/bridge/outbox.h"

namespace quorin::renderer::bridge {

bool Outbox::Push(std::string message) {
  std::unique_lock lock(mu_);
  space_.wait(lock, [&] { return closed_ || messages_.size() < capacity_; });
  if (closed_) return false;
  messages_.push_back(std::move(message));
  ready_.notify_one();
  return true;
}

void Outbox::Prime(std::string message) {
  std::lock_guard lock(mu_);
  if (closed_) return;
  messages_.push_back(std::move(message));
  ready_.notify_one();
}

std::optional<std::string> Outbox::Next() {
  std::unique_lock lock(mu_);
  ready_.wait(lock, [&] { return closed_ || !messages_.empty(); });
  if (closed_) return std::nullopt;
  std::string message = std::move(messages_.front());
  messages_.pop_front();
  space_.notify_one();
  return message;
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
