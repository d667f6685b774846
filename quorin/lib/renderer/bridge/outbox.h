#pragma once
// Outbox: a session's queue of outgoing messages. Bounded like any queue here (a sender waits while
// it is full), but closable: once the session has ended, waiting senders are released and later
// messages are dropped, so no sender ever waits for a writer that is gone. Any thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace quorin::renderer::bridge {

class Outbox {
 public:
  explicit Outbox(std::size_t capacity) : capacity_(capacity) {}
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Waits while the outbox is full. False when it is (or becomes) closed: the message is dropped.
  bool Push(std::string message);

  // Queues without regard to the capacity and never waits: for the messages that must come first,
  // queued before any sender can reach the outbox.
  void Prime(std::string message);

  // The next message, or nothing once the outbox is closed (queued messages are then dropped).
  std::optional<std::string> Next();

  // Releases every waiting sender and the reader; never waits. Idempotent.
  void Close();

  bool closed() const;
  std::size_t size() const;

 private:
  const std::size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable ready_;  // a message arrived or the outbox closed
  std::condition_variable space_;  // a message left or the outbox closed
  std::deque<std::string> messages_;
  bool closed_ = false;
};

}  // namespace quorin::renderer::bridge
