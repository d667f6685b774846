#pragma once
// For tests: a WebSocket frame as a page sends it, masked with a fixed key.

#include <array>
#include <cstdint>
#include <string>

#include "quorin/lib/renderer/bridge/frame.h"

namespace quorin::renderer::bridge::testing {

inline std::string PageFrame(Opcode opcode, std::string payload, bool fin = true) {
  std::string frame;
  frame += static_cast<char>((fin ? 0x80 : 0) | static_cast<int>(opcode));
  if (payload.size() < 126) {
    frame += static_cast<char>(0x80 | payload.size());
  } else if (payload.size() < 65536) {
    frame += static_cast<char>(0xfe);
    frame += static_cast<char>(payload.size() >> 8);
    frame += static_cast<char>(payload.size() & 0xff);
  } else {
    frame += static_cast<char>(0xff);
    for (int shift = 56; shift >= 0; shift -= 8)
      frame += static_cast<char>((payload.size() >> shift) & 0xff);
  }
  const std::array<std::uint8_t, 4> mask{0x11, 0x22, 0x33, 0x44};
  frame.append(reinterpret_cast<const char*>(mask.data()), 4);
  Unmask(payload.data(), payload.size(), mask);  // masking is the same XOR
  return frame + payload;
}

}  // namespace quorin::renderer::bridge::testing
