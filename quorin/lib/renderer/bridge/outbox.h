#pragma once
// Outbox: a session's queue of outgoing messages. Bounded like any queue here (a sender waits while
// it is full), but closable: once the session has ended, waiting senders are released and later
// messages are dropped, so no sender ever waits for a writer that is gone. Any thread.
//
// Whoever writes holds the outbox: the writer task for each batch it takes, or a sender that found
// the outbox empty and idle (Claim) and writes its own message without handing it over. So the
// messages of a session leave in the order they were queued, one writer at a time.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorin::renderer::bridge {

class Outbox {
 public:
  explicit Outbox(std::size_t capacity) : capacity_(capacity) {}
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Waits while the outbox is full. False when it is (or becomes) closed: the message is dropped.
  // A batch being written counts, but for the one message in hand.
  bool Push(std::string message);

  // Queues without regard to the capacity and never waits: for the messages that must come first,
  // queued before any sender can reach the outbox.
  void Prime(std::string message);

  // True when nothing is queued and nobody writes: the caller then holds the outbox, may write
  // one message, and must Release. Never waits.
  bool Claim();

  // Ends a Claim. `unsent`, the claimer's message if it could not be written, goes first in the
  // queue; `flush` wakes the writer even with nothing queued, to finish a write.
  void Release(std::optional<std::string> unsent, bool flush);

  // For the writer task: waits until the outbox is free and holds work, then takes every queued
  // message (none when only a flush is due) and holds the outbox until Written. Nothing once the
  // outbox is closed (queued messages are then dropped).
  std::optional<std::vector<std::string>> NextBatch();
  void Written();

  // Releases every waiting sender and the writer; never waits. Idempotent.
  void Close();

  bool closed() const;
  std::size_t size() const;

 private:
  bool FullLocked() const;

  const std::size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable ready_;  // work arrived, the outbox came free, or it closed
  std::condition_variable space_;  // a message left or the outbox closed
  std::deque<std::string> messages_;
  bool held_ = false;
  std::size_t in_flight_ = 0;  // messages of the batch being written
  bool flush_ = false;
  bool closed_ = false;
};

}  // namespace quorin::renderer::bridge
