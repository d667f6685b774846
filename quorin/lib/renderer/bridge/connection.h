#pragma once
// Connection: one upgraded WebSocket connection, as the session sees it. It hides the network
// library so that only the server's implementation file includes it.
//
// One reader task may Read while one writer task Writes or Closes; each call blocks until done.
// Once the connection has failed or the server has stopped, every call returns at once. TryWrite
// is the short cut for a sender that finds the writer idle: it never waits, and may run alongside
// Close (a session shutting down).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/lib/core/error.h"

namespace quorin::renderer::bridge {

// The error of a write the page took nothing of for its deadline.
inline constexpr std::string_view kStalledWrite = "write deadline exceeded";

struct ReadResult {
  enum class Kind {
    Message,  // `text` holds one complete message
    Closed,   // the page sent a close frame (or answered ours)
    Failed,   // the connection broke or the server stopped; `error` says why
  };
  Kind kind = Kind::Failed;
  std::string text;
  Error error;
};

class Connection {
 public:
  virtual ~Connection() = default;

  virtual ReadResult Read() = 0;

  // Asked by Read before it takes in the rest of a message that is not all here yet, with the
  // bytes that message will have (known from its frame header): it may wait until the reader has
  // room for them, and returns false once the reading is to end (Read then fails). Messages that
  // arrive whole with what was read already are not asked about. Set before the first Read.
  using Admission = std::function<bool(std::size_t message_bytes)>;
  virtual void SetAdmission(Admission admission) { (void)admission; }

  // Sends `text` as one text message. It fails when the page takes no byte of it for `deadline`
  // ("write deadline exceeded"): the connection then stays up for Close, which sends its close
  // frame after the rest of the frame that was cut. Any other write error breaks the connection.
  virtual Error Write(const std::string& text, std::chrono::milliseconds deadline) = 0;

  // Writes the messages in order, failing like Write; first finishes what TryWrite left over.
  virtual Error WriteBatch(const std::vector<std::string>& texts,
                           std::chrono::milliseconds deadline) {
    for (const auto& text : texts) {
      if (auto err = Write(text, deadline)) return err;
    }
    return {};
  }

  struct TryWriteResult {
    bool taken = false;        // the connection has the message; else nothing of it was sent
    bool needs_flush = false;  // taken, but part of it waits for the next WriteBatch
    Error error;               // the connection broke (then nothing is taken)
  };

  // Sends `text` as far as the socket takes it without waiting, if no other write is under way;
  // what is left goes out first with the next WriteBatch, under that batch's deadline (`deadline`
  // is not used for it). Callers
  // serialise TryWrite with Write and WriteBatch, as they do those with each other. When the
  // message is taken but not all sent (needs_flush), `text` may have moved into the connection,
  // which keeps its rest without a copy. By default nothing is taken.
  virtual TryWriteResult TryWrite(std::string& text, std::chrono::milliseconds deadline) {
    (void)text, (void)deadline;
    return {};
  }

  // Sends a close frame with `code` (1000 for a normal closure) and `reason` unless the connection
  // has ended already, then waits for the page's answer; gives up after `deadline`.
  virtual void Close(std::chrono::milliseconds deadline, std::uint16_t code,
                     std::string_view reason) = 0;

  // The peer's address: "127.0.0.1:50212", "[::1]:50212".
  virtual const std::string& RemoteAddress() const = 0;
};

}  // namespace quorin::renderer::bridge
