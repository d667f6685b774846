#pragma once
// WebSocket framing for the server side of an upgraded connection: reading the frames a page
// sends (always masked) and building the headers of the frames the server sends (never masked,
// never fragmented). No extensions are negotiated, so the reserved bits must be clear.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorin::renderer::bridge {

enum class Opcode : std::uint8_t {
  Continuation = 0x0,
  Text = 0x1,
  Binary = 0x2,
  Close = 0x8,
  Ping = 0x9,
  Pong = 0xa,
};

// Close codes the server sends when it fails a connection.
inline constexpr std::uint16_t kCloseNormal = 1000;
inline constexpr std::uint16_t kCloseProtocolError = 1002;
inline constexpr std::uint16_t kCloseBadPayload = 1007;
inline constexpr std::uint16_t kCloseTooBig = 1009;
// The page broke a limit of its session: it stopped reading, or let too much wait for it.
inline constexpr std::uint16_t kClosePolicy = 1008;

// Why a page's input is refused, and the close code that says so.
struct FrameFault {
  std::uint16_t code = kCloseProtocolError;
  const char* why = "";
};

struct FrameHeader {
  bool fin = false;
  Opcode opcode = Opcode::Continuation;
  std::array<std::uint8_t, 4> mask{};
  std::uint64_t length = 0;     // of the payload
  std::size_t header_size = 0;  // bytes before the payload
};

// Outcome of ParseClientHeader: a header, too few bytes yet (neither set), or a fault.
struct ParsedHeader {
  std::optional<FrameHeader> header;
  std::optional<FrameFault> fault;
};

// Reads the header of a frame from a page at the start of `data`.
ParsedHeader ParseClientHeader(std::string_view data);

// Unmasks `size` payload bytes in place; `offset` is the position of data[0] in the payload.
void Unmask(char* data, std::size_t size, const std::array<std::uint8_t, 4>& mask,
            std::uint64_t offset = 0);

// The header of a final, unmasked frame of `length` payload bytes: up to 10 bytes in `out`;
// returns how many.
std::size_t EncodeServerHeader(Opcode opcode, std::uint64_t length,
                               std::array<std::uint8_t, 10>& out);

// A whole close frame from the server; without a code when `code` is 0. `reason` (for the page's
// developer) is cut to what a control frame holds, at a character boundary.
std::string CloseFrame(std::uint16_t code, std::string_view reason = {});

bool IsValidUtf8(std::string_view text);

// Checks the payload of a close frame a page sent; sets `code` to its close code (0 when it
// carries none).
std::optional<FrameFault> CheckClosePayload(std::string_view payload, std::uint16_t& code);

}  // namespace quorin::renderer::bridge
