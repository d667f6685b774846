#pragma once
// Connection: one upgraded WebSocket connection, as the session sees it. It hides the network
// library so that only the server's implementation file includes it.
//
// One reader task may Read while one writer task Writes or Closes; each call blocks until done.
// Once the connection has failed or the server has stopped, every call returns at once. TryWrite
// is the short cut for a sender that finds the writer idle: it never waits, and may run alongside
// Close (a session shutting down).

#include <chrono>
#include <string>
#include <vector>

#include "quorin/lib/core/error.h"

namespace quorin::renderer::bridge {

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

  // Sends `text` as one text message. A write not done within `deadline` fails and breaks the
  // connection, as does any write error.
  virtual Error Write(const std::string& text, std::chrono::milliseconds deadline) = 0;

  // Writes the messages in order, each within `deadline` of the one before; first finishes what
  // TryWrite left over. Fails like Write.
  virtual Error WriteBatch(const std::vector<std::string>& texts, std::chrono::milliseconds deadline) {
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
  // what is left goes out first with the next WriteBatch, within `deadline` from now. Callers
  // serialise TryWrite with Write and WriteBatch, as they do those with each other. By default
  // nothing is taken.
  virtual TryWriteResult TryWrite(const std::string& text, std::chrono::milliseconds deadline) {
    (void)text, (void)deadline;
    return {};
  }

  // Sends a close frame (normal closure) unless the connection has ended already; gives up after
  // `deadline`.
  virtual void Close(std::chrono::milliseconds deadline) = 0;

  // The peer's address: "127.0.0.1:50212", "[::1]:50212".
  virtual const std::string& RemoteAddress() const = 0;
};

}  // namespace quorin::renderer::bridge
