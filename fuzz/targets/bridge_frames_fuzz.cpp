// The bridge's WebSocket reading: the frames a page sends, as bytes from the network, through the
// reading state machine (FrameReader) and through a real connection over a socket pair.
// Input: one byte that chooses how the rest is cut into pieces, then the bytes of the stream.
//
// Checked: the events do not depend on how the bytes arrive; messages respect the size limit and
// text is valid UTF-8; nothing follows a close or a fault; the connection delivers the same
// messages, answers every ping with its payload, and ends with the close frame that fits (the
// page's code, or the fault's).
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/targets/fuzz_check.h"
#include "quorin/lib/renderer/bridge/frame.h"
#include "quorin/lib/renderer/bridge/frame_reader.h"
#include "quorin/lib/renderer/bridge/socket_connection.h"

namespace bridge = quorin::renderer::bridge;
using Kind = bridge::FrameEvent::Kind;

namespace {

constexpr std::size_t kMaxMessage = 4096;

struct Outcome {
  std::vector<bridge::FrameEvent> events;  // without NeedMore
  bool ended = false;                      // a Close or a Fault came
};

void Drain(bridge::FrameReader& reader, Outcome& out) {
  for (;;) {
    bridge::FrameEvent event = reader.Next();
    if (event.kind == Kind::NeedMore) {
      fuzz::Check(event.need > 0, "asked for no more bytes");
      return;
    }
    fuzz::Check(!out.ended, "an event after a close or a fault");
    if (event.kind == Kind::Message) {
      fuzz::Check(event.text.size() <= kMaxMessage, "message over the limit");
      fuzz::Check(event.binary || bridge::IsValidUtf8(event.text), "text message not UTF-8",
                  event.text);
    }
    if (event.kind == Kind::Ping)
      fuzz::Check(event.text.size() <= 125, "ping payload over 125 bytes");
    if (event.kind == Kind::Close || event.kind == Kind::Fault) out.ended = true;
    out.events.push_back(std::move(event));
  }
}

bool Same(const bridge::FrameEvent& a, const bridge::FrameEvent& b) {
  return a.kind == b.kind && a.text == b.text && a.code == b.code && a.binary == b.binary &&
         std::string_view(a.why) == b.why;
}

// Everything the peer end has received, once the connection is over.
std::string ReceiveAll(int fd) {
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// Splits the server's unmasked frames; false when `bytes` is not a whole number of them.
bool ServerFrames(std::string_view bytes, std::vector<std::pair<int, std::string>>& frames) {
  while (!bytes.empty()) {
    if (bytes.size() < 2) return false;
    const int opcode = static_cast<std::uint8_t>(bytes[0]) & 0x0f;
    std::size_t length = static_cast<std::uint8_t>(bytes[1]) & 0x7f;
    std::size_t at = 2;
    if (length == 126) {
      if (bytes.size() < 4) return false;
      length = (static_cast<std::uint8_t>(bytes[2]) << 8) | static_cast<std::uint8_t>(bytes[3]);
      at = 4;
    } else if (length == 127) {
      return false;  // nothing this large is answered here
    }
    if (bytes.size() < at + length) return false;
    frames.emplace_back(opcode, std::string(bytes.substr(at, length)));
    bytes.remove_prefix(at + length);
  }
  return true;
}

void CheckConnection(std::string_view stream, const Outcome& expected) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
  // The whole stream fits the socket's buffer (inputs are at most 64 KiB), then the page is done.
  std::size_t sent = 0;
  while (sent < stream.size()) {
    const ssize_t n = ::send(fds[1], stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fds[1], SHUT_WR);
  auto connection = bridge::SocketConnection::New(fds[0], "127.0.0.1:1", {}, nullptr,
                                                  {.max_message = kMaxMessage,
                                                   .idle = std::chrono::seconds(10),
                                                   .control_deadline = std::chrono::seconds(1)});

  std::vector<std::string> messages;
  bridge::ReadResult read;
  for (;;) {
    read = connection->Read();
    if (read.kind != bridge::ReadResult::Kind::Message) break;
    messages.push_back(std::move(read.text));
  }
  std::vector<std::string> expected_messages;
  std::vector<std::string> pings;
  const bridge::FrameEvent* last = nullptr;
  for (const auto& event : expected.events) {
    if (event.kind == Kind::Message) expected_messages.push_back(event.text);
    if (event.kind == Kind::Ping) pings.push_back(event.text);
    last = &event;
  }
  fuzz::Check(messages == expected_messages, "the connection read other messages than the reader");
  const bool closed = last && last->kind == Kind::Close;
  fuzz::Check((read.kind == bridge::ReadResult::Kind::Closed) == closed,
              "close seen by one side only");

  const std::string answer = ReceiveAll(fds[1]);
  std::vector<std::pair<int, std::string>> frames;
  fuzz::Check(ServerFrames(answer, frames), "the connection sent broken frames");
  std::size_t pong = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& [opcode, payload] = frames[i];
    if (opcode == 0xa) {
      fuzz::Check(pong < pings.size() && payload == pings[pong], "pong without its ping");
      ++pong;
      continue;
    }
    fuzz::Check(opcode == 0x8 && i + 1 == frames.size(),
                "a frame other than pong or a final close");
    const bool ended = last && (last->kind == Kind::Close || last->kind == Kind::Fault);
    fuzz::Check(ended, "closed without a cause");
    const std::uint16_t code =
        payload.size() >= 2
            ? static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) |
                                         static_cast<std::uint8_t>(payload[1]))
            : 0;
    fuzz::Check(code == last->code, "close frame with another code");
  }
  fuzz::Check(pong == pings.size(), "a ping went unanswered");
  if (last && (last->kind == Kind::Close || last->kind == Kind::Fault)) {
    fuzz::Check(!frames.empty() && frames.back().first == 0x8, "ended without a close frame");
  }
  connection.reset();
  ::close(fds[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned cut = data[0];
  const std::string_view stream = fuzz::Text(data + 1, size - 1);

  bridge::FrameReader whole_reader(kMaxMessage);
  Outcome whole;
  whole_reader.Feed(stream);
  Drain(whole_reader, whole);

  // Pieces of 1 to 16 bytes, their lengths cycling with the first byte; and the first bytes as
  // if read with the handshake.
  const std::size_t early = std::min<std::size_t>(cut & 0x0f, stream.size());
  bridge::FrameReader piece_reader(kMaxMessage, std::string(stream.substr(0, early)));
  Outcome pieces;
  std::size_t at = early;
  unsigned state = cut | 1;
  while (at < stream.size()) {
    state = state * 1103515245u + 12345u;
    const std::size_t length =
        std::min<std::size_t>(1 + ((state >> 16) & 0x0f), stream.size() - at);
    piece_reader.Feed(stream.substr(at, length));
    at += length;
    Drain(piece_reader, pieces);
  }
  Drain(piece_reader, pieces);
  fuzz::Check(whole.events.size() == pieces.events.size(), "events depend on how the bytes arrive");
  for (std::size_t i = 0; i < whole.events.size(); ++i) {
    fuzz::Check(Same(whole.events[i], pieces.events[i]), "events depend on how the bytes arrive");
  }

  CheckConnection(stream, whole);
  return 0;
}
