#pragma once
// FrameReader: the reading side of a page's WebSocket connection, as a state machine without a
// socket: bytes go in, and out come whole messages (fragments joined, UTF-8 checked), the control
// frames the page sent, or the fault that must end the connection. The connection feeds it from
// its socket and answers what it reports; the fuzz target feeds it any bytes.
//
// After a Close or a Fault it reports nothing else (NeedMore). One thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "quorin/lib/renderer/bridge/frame.h"

namespace quorin::renderer::bridge {

struct FrameEvent {
  enum class Kind {
    NeedMore,  // a frame is incomplete: at least `need` more bytes
    Message,   // `text`: one whole message, text (valid UTF-8) or `binary`
    Ping,      // `text`: its payload, to be answered with a pong
    Pong,
    Close,  // the page's close frame; `code` is its close code, 0 when it has none
    Fault,  // the input is malformed: close with `code`, for the reason `why`
  };
  Kind kind = Kind::NeedMore;
  std::string text;
  std::uint16_t code = 0;
  const char* why = "";
  std::size_t need = 1;
  // NeedMore inside a data frame: the bytes of its message once the frame is in (the fragments
  // before it and this one's payload), known from the frame's header before its payload is read.
  std::size_t message_bytes = 0;
  bool binary = false;
};

class FrameReader {
 public:
  // `max_message`: the largest message accepted, fragments together (larger ones: 1009).
  // `received`: bytes read before the reader existed (past the handshake).
  explicit FrameReader(std::size_t max_message, std::string received = {});

  // The next event from the bytes buffered so far.
  FrameEvent Next();

  // Buffers `bytes` (for tests and the fuzz target).
  void Feed(std::string_view bytes);

  // Buffers what `receive(data, capacity)` writes into room for at least `need` bytes, and returns
  // what it returned: the byte count, 0 or a negative value (then nothing is buffered).
  template <typename Receive>
  ssize_t Fill(std::size_t need, Receive&& receive) {
    Compact(need);
    const std::size_t chunk = need > kReadChunk ? need : kReadChunk;
    const std::size_t old = in_.size();
    ssize_t got = 0;
    in_.resize_and_overwrite(old + chunk, [&](char* data, std::size_t) {
      got = receive(data + old, chunk);
      return old + static_cast<std::size_t>(got > 0 ? got : 0);
    });
    return got;
  }

  // Bytes buffered and not yet taken by a frame.
  std::size_t buffered() const { return in_.size() - in_start_; }

 private:
  static constexpr std::size_t kReadChunk = 64 * 1024;

  FrameEvent Fault(std::uint16_t code, const char* why);

  // The steps of Next, in order.
  static bool IsData(Opcode opcode);
  // The bytes of the message that a data frame continues (0 for a first frame).
  std::size_t MessageBefore(const FrameHeader& header) const;
  // NeedMore while the frame's payload is not all buffered.
  std::optional<FrameEvent> AwaitPayload(const FrameHeader& header, std::size_t available) const;
  // Unmasks the payload in the buffer and moves past the frame.
  std::string_view TakePayload(const FrameHeader& header);
  bool IsWholeBufferedMessage(const FrameHeader& header) const;
  FrameEvent BufferAsMessage(const FrameHeader& header, std::size_t frame_start,
                             std::string_view payload);
  // Adds a data frame to the message; the message once its last frame is in, or a fault.
  std::optional<FrameEvent> JoinFragment(const FrameHeader& header, std::string_view payload);
  FrameEvent ControlEvent(Opcode opcode, std::string_view payload);
  // Drops consumed input, so that `need` more bytes fit without moving what is kept twice.
  void Compact(std::size_t need);

  const std::size_t max_message_;
  std::string in_;
  std::size_t in_start_ = 0;
  std::string message_;  // the fragments so far
  bool in_message_ = false;
  bool message_is_text_ = false;
  bool ended_ = false;  // a Close or a Fault was reported
};

}  // namespace quorin::renderer::bridge
