#pragma once
// Connection: one upgraded WebSocket connection, as the session sees it. It hides the network
// library so that only the server's implementation file includes it.
//
// One reader task may Read while one writer task Writes or Closes; each call blocks until done.
// Once the connection has failed or the server has stopped, every call returns at once.

#include <chrono>
#include <string>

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

  // Sends a close frame (normal closure) unless the connection has ended already; gives up after
  // `deadline`.
  virtual void Close(std::chrono::milliseconds deadline) = 0;

  // The peer's address: "127.0.0.1:50212", "[::1]:50212".
  virtual const std::string& RemoteAddress() const = 0;
};

}  // namespace quorin::renderer::bridge
