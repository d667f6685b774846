#pragma once
// SocketConnection: a WebSocket connection after its opening handshake, driven directly by the
// session's tasks on the socket: the reader receives on its own thread and the writer (or a
// sender, through TryWrite) sends on its own, so a message crosses no other thread on its way in
// or out. One write lock keeps frames whole: data, and the pongs and close frames the reader
// sends. Finish may come from any thread; it shuts the socket down, which wakes a blocked reader.
//
// A page that sends nothing for a while gets a ping; one that stays silent after it is dropped.
// Malformed input fails the connection with the close code that names the fault. A page that
// takes nothing of a write for its deadline fails the write, but the connection stays for the
// close frame (see Connection::Write).

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/lib/renderer/bridge/connection.h"
#include "quorin/lib/renderer/bridge/frame.h"
#include "quorin/lib/renderer/bridge/frame_reader.h"

struct iovec;

namespace quorin::renderer::bridge {

class SocketConnection final : public Connection {
 public:
  struct Limits {
    std::size_t max_message = 16 * 1024 * 1024;
    std::chrono::milliseconds idle = std::chrono::seconds(150);  // before the ping, and after it
    std::chrono::milliseconds control_deadline = std::chrono::seconds(1);  // pong, close, ping
  };

  // Takes `fd`, a connected stream socket whose handshake is done; `received` holds bytes read
  // past the handshake. `ended` runs once, on the thread that ends the connection.
  static std::shared_ptr<SocketConnection> New(int fd, std::string remote, std::string received,
                                               std::function<void(SocketConnection*)> ended,
                                               Limits limits);
  static std::shared_ptr<SocketConnection> New(int fd, std::string remote, std::string received,
                                               std::function<void(SocketConnection*)> ended) {
    return New(fd, std::move(remote), std::move(received), std::move(ended), Limits{});
  }
  ~SocketConnection() override;

  ReadResult Read() override;
  void SetAdmission(Admission admission) override { admission_ = std::move(admission); }
  Error Write(const std::string& text, std::chrono::milliseconds deadline) override;
  Error WriteBatch(const std::vector<std::string>& texts,
                   std::chrono::milliseconds deadline) override;
  TryWriteResult TryWrite(std::string& text, std::chrono::milliseconds deadline) override;
  // Sends the close frame, then waits (up to `deadline`) for the page's answer, reading it itself
  // when the reader is not reading.
  void Close(std::chrono::milliseconds deadline, std::uint16_t code,
             std::string_view reason) override;
  const std::string& RemoteAddress() const override { return remote_; }

  // Any thread; idempotent. Pending and later calls fail with `why`.
  void Finish(const std::string& why);

 private:
  using Clock = std::chrono::steady_clock;

  SocketConnection(int fd, std::string remote, std::string received,
                   std::function<void(SocketConnection*)> ended, Limits limits);

  std::string Reason() const;

  // Reader side (the reader, or Close while nobody reads). `until` bounds the wait for input.
  ReadResult Receive(std::optional<Clock::time_point> until);
  std::optional<ReadResult> Fill(std::size_t need, std::optional<Clock::time_point> until);
  ReadResult Fault(const FrameFault& fault);

  // Write side. Sends the pending rest of a frame, then `pieces`; `ends` are the totals after
  // each message, whose deadline runs from the end of the one before. Holds write_mu_.
  Error SendLocked(std::vector<::iovec>& pieces, std::vector<std::size_t>& ends,
                   std::chrono::milliseconds deadline);
  // How far SendLocked is: the piece it is in, the bytes sent, the first message not all sent.
  struct SendProgress {
    std::size_t index = 0;
    std::size_t sent = 0;
    std::size_t next_end = 0;
  };
  // Puts the pending rest of a frame before `pieces`; true when there was one (it is partly on
  // the wire already).
  bool PrependPendingLocked(std::vector<::iovec>& pieces, std::vector<std::size_t>& ends);
  void DropPendingLocked();
  // The page stopped reading: keeps what a cut frame still owes and says so.
  Error StalledLocked(const std::vector<::iovec>& pieces, const std::vector<std::size_t>& ends,
                      const SendProgress& at, bool begun);
  // A write gave up inside a frame: keeps its unsent `rest` (from pieces[index]) for the close
  // frame, which may only follow a whole frame.
  void KeepRestLocked(const std::vector<::iovec>& pieces, std::size_t index, std::size_t rest);
  Error SendFramesLocked(const std::vector<std::string_view>& payloads, Opcode opcode,
                         std::chrono::milliseconds deadline);
  Error SendControl(Opcode opcode, std::string_view payload);
  Error SendClose(std::uint16_t code);

  const int fd_;
  const std::string remote_;
  const std::function<void(SocketConnection*)> ended_;
  const Limits limits_;

  mutable std::mutex mu_;  // guards what follows, to the write lock
  std::condition_variable changed_;
  std::atomic<bool> stopped_{false};
  std::string stop_reason_;
  bool reading_ = false;   // the reader is in Read
  bool draining_ = false;  // Close reads the page's answer itself
  std::atomic<bool> close_sent_{false};

  std::mutex write_mu_;  // one writer at a time; guards the pending rest
  // The unsent rest of a frame begun on the wire (TryWrite, a write given up): pending_ from
  // pending_start_ on. A message cut by TryWrite is kept whole rather than copied.
  std::string pending_;
  std::size_t pending_start_ = 0;
  std::string_view pendingLocked() const {
    return std::string_view(pending_).substr(pending_start_);
  }

  // Whoever receives (see reading_ and draining_).
  FrameReader reader_;
  bool ping_sent_ = false;
  Admission admission_;
  std::size_t admitted_ = 0;  // bytes of the message being read that admission_ allowed
};

}  // namespace quorin::renderer::bridge
