/*
 * Decodes and checks the WebSocket frame bytes a page sends and builds the server's headers and
 * close frames, keeping no state between calls. Reading goes in order: ParseClientHeader on the
 * buffered bytes until it gives a header or a fault, Unmask on the payload with that header's
 * mask, then CheckClosePayload if the frame is a close. IsValidUtf8 serves the incoming checks as
 * well as the trimming in CloseFrame. Refused input comes back as a FrameFault value.
 */
#include "quorin/lib/renderer/bridge/frame.h"

#include <cstring>

namespace quorin::renderer::bridge {
namespace {

// The values between and above these ranges have no enumerator, so passing this test is what makes
// the later cast to Opcode meaningful.
bool IsKnownOpcode(std::uint8_t opcode) {
  return opcode <= 0x2 || (opcode >= 0x8 && opcode <= 0xa);
}

}  // namespace

ParsedHeader ParseClientHeader(std::string_view data) {
  // Too few bytes is no fault: the caller parses again from the first byte when more has arrived.
  if (data.size() < 2) return {};
  const auto b0 = static_cast<std::uint8_t>(data[0]);
  const auto b1 = static_cast<std::uint8_t>(data[1]);
  FrameHeader header;
  header.fin = (b0 & 0x80) != 0;
  const std::uint8_t opcode = b0 & 0x0f;
  if ((b0 & 0x70) != 0) return {std::nullopt, FrameFault{kCloseProtocolError, "reserved bits set"}};
  if (!IsKnownOpcode(opcode))
    return {std::nullopt, FrameFault{kCloseProtocolError, "unknown opcode"}};
  header.opcode = static_cast<Opcode>(opcode);
  // Clients must mask every frame, so that a page cannot choose the bytes on the wire.
  if ((b1 & 0x80) == 0) return {std::nullopt, FrameFault{kCloseProtocolError, "unmasked frame"}};
  std::uint64_t length = b1 & 0x7f;
  std::size_t at = 2;
  // 126 and 127 are markers for a big-endian length in the next 2 or 8 bytes: 0xfe 0x01 0x2c gives
  // (1 << 8) | 0x2c = 300.
  if (length == 126 || length == 127) {
    const std::size_t bytes = length == 126 ? 2 : 8;
    if (data.size() < at + bytes) return {};
    length = 0;
    for (std::size_t i = 0; i < bytes; ++i)
      length = (length << 8) | static_cast<std::uint8_t>(data[at + i]);
    at += bytes;
    if (bytes == 8 && (length >> 63) != 0) {
      return {std::nullopt, FrameFault{kCloseProtocolError, "frame length out of range"}};
    }
    // Only the shortest form of a length is legal: 5 sent in the 16-bit form is below 126 and
    // refused.
    const std::uint64_t least = bytes == 2 ? 126 : 0x10000;
    if (length < least)
      return {std::nullopt, FrameFault{kCloseProtocolError, "frame length not minimal"}};
  }
  const bool control = opcode >= 0x8;
  if (control && (!header.fin || length > 125)) {
    return {std::nullopt, FrameFault{kCloseProtocolError, "bad control frame"}};
  }
  if (data.size() < at + 4) return {};
  std::memcpy(header.mask.data(), data.data() + at, 4);
  header.length = length;
  header.header_size = at + 4;
  return {header, std::nullopt};
}

void Unmask(char* data, std::size_t size, const std::array<std::uint8_t, 4>& mask,
            std::uint64_t offset) {
  // Eight bytes at a time with the mask repeated from this offset on; the rest one by one.
  std::uint8_t rotated[8];
  // With offset 2 the pattern is mask bytes 2, 3, 0, 1, twice. Eight is a multiple of four, so one
  // pattern fits each later word, and copying both sides with memcpy makes the XOR independent of
  // byte order and alignment.
  for (std::size_t k = 0; k < 8; ++k) rotated[k] = mask[(offset + k) & 3];
  std::uint64_t wide;
  std::memcpy(&wide, rotated, sizeof wide);
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, data + i, sizeof chunk);
    chunk ^= wide;
    std::memcpy(data + i, &chunk, sizeof chunk);
  }
  for (; i < size; ++i) data[i] = static_cast<char>(data[i] ^ mask[(offset + i) & 3]);
}

std::size_t EncodeServerHeader(Opcode opcode, std::uint64_t length,
                               std::array<std::uint8_t, 10>& out) {
  out[0] = static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(opcode));
  // The second byte's top bit stays clear, as server frames are unmasked; 125 is the last length
  // that is not a marker.
  if (length < 126) {
    out[1] = static_cast<std::uint8_t>(length);
    return 2;
  }
  if (length <= 0xffff) {
    out[1] = 126;
    out[2] = static_cast<std::uint8_t>(length >> 8);
    out[3] = static_cast<std::uint8_t>(length);
    return 4;
  }
  out[1] = 127;
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<std::uint8_t>(length >> (56 - 8 * i));
  return 10;
}

std::string CloseFrame(std::uint16_t code, std::string_view reason) {
  std::string frame;
  frame += static_cast<char>(0x80 | static_cast<std::uint8_t>(Opcode::Close));
  if (code == 0) {
    frame += '\0';
    return frame;
  }
  constexpr std::size_t kMaxReason = 125 - 2;
  if (reason.size() > kMaxReason) {
    // The cut can split a character, so bytes come off the end until the rest is valid: a two-byte
    // character straddling the limit of 123 leaves 122.
    reason = reason.substr(0, kMaxReason);
    while (!reason.empty() && !IsValidUtf8(reason)) reason.remove_suffix(1);
  }
  frame += static_cast<char>(2 + reason.size());
  frame += static_cast<char>(code >> 8);
  frame += static_cast<char>(code & 0xff);
  frame.append(reason);
  return frame;
}

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // Page messages are JSON, nearly all ASCII: skip it eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      // A set top bit means a non-ASCII byte somewhere in the word; the code below then takes one
      // character and the word test is tried again.
      if ((word & 0x8080808080808080ull) != 0) break;
      p += 8;
    }
    if (p == end) break;
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    std::size_t length;
    char32_t code;
    // 0xc0 and 0xc1 could only start overlong forms, so two-byte sequences need no overlong test
    // later.
    if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2, code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3, code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4, code = lead & 0x07;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((p[k] & 0xc0) != 0x80) return false;
      code = (code << 6) | (p[k] & 0x3f);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    p += length;
  }
  return true;
}

std::optional<FrameFault> CheckClosePayload(std::string_view payload, std::uint16_t& code) {
  code = 0;
  if (payload.empty()) return std::nullopt;
  if (payload.size() == 1) return FrameFault{kCloseProtocolError, "bad close frame"};
  code = static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) |
                                    static_cast<std::uint8_t>(payload[1]));
  const bool valid = (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1013) ||
                     (code >= 3000 && code <= 4999);
  if (!valid) return FrameFault{kCloseProtocolError, "bad close code"};
  if (!IsValidUtf8(payload.substr(2))) return FrameFault{kCloseBadPayload, "bad close reason"};
  return std::nullopt;
}

}  // namespace quorin::renderer::bridge
