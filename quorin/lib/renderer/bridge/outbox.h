#pragma once
// Outbox: a session's queue of outgoing messages, which keeps count of the bytes it holds so that
// the session can charge them against its budget. Queuing never waits: the session decides what
// to do about a page that lets too much wait (see session). Closable: once the session has ended,
// later messages are dropped and the writer is released. Any thread.
//
// Whoever writes holds the outbox: the writer task for each batch it takes, or a sender that found
// the outbox empty and idle (Claim) and writes its own message without handing it over. So the
// messages of a session leave in the order they were queued, one writer at a time.
//
// A message is either an answer (the page asked for it: call results, and the greeting) or an
// event (the backend sends it unasked); the bytes of events are also counted on their own.

#include <atomic>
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
  enum class Kind { answer, event };

  // What holding `message` costs: its bytes and the bookkeeping around them.
  static std::size_t Cost(const std::string& message) { return message.size() + 64; }

  Outbox() = default;
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Queues the message. False when the outbox is closed: the message is dropped. Never waits.
  bool Push(std::string message, Kind kind);

  // True when nothing is queued and nobody writes: the caller then holds the outbox, may write
  // one message, and must Release. Never waits.
  bool Claim();

  // Ends a Claim. `unsent`, the claimer's message if it could not be written, goes first in the
  // queue. `unflushed`, when not 0, is what the claimer's partly written message costs: the writer
  // is woken even with nothing queued, to finish the write, and it is charged until then.
  void Release(std::optional<std::string> unsent, Kind kind, std::size_t unflushed);

  // For the writer task: waits until the outbox is free and holds work, then takes every queued
  // message (none when only a flush is due) and holds the outbox until Written; the batch is
  // charged until then. Nothing once the outbox is closed (queued messages are then dropped).
  std::optional<std::vector<std::string>> NextBatch();
  void Written();

  // Releases the writer and drops what is queued; never waits. Idempotent.
  void Close();

  bool closed() const;
  std::size_t size() const;  // messages queued
  std::size_t bytes() const {
    return bytes_.load();
  }  // cost of the messages queued or being written
  std::size_t event_bytes() const { return event_bytes_.load(); }  // of which events

 private:
  void AddLocked(std::string message, Kind kind, bool front);

  struct Entry {
    std::string text;
    Kind kind;
  };

  mutable std::mutex mu_;
  std::condition_variable ready_;  // work arrived, the outbox came free, or it closed
  std::deque<Entry> messages_;
  bool held_ = false;
  bool flush_ = false;
  bool closed_ = false;
  // Changed under mu_; read without it, by a session on every page message.
  std::atomic<std::size_t> bytes_{0};
  std::atomic<std::size_t> event_bytes_{0};
  std::size_t batch_bytes_ = 0;  // the part of the counts that the batch being written holds
  std::size_t batch_event_bytes_ = 0;
};

}  // namespace quorin::renderer::bridge
