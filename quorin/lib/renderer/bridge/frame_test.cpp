/*
 * Runs the stateless frame functions on literal bytes, mostly from tables whose rows hold an input
 * and the exact result expected. The rows sit at the edges where a rule changes, such as the
 * switch between length forms or the last valid code point. Unmask is tested on payloads cut in
 * pieces, because its result must not depend on where the cuts fall.
 */
#include "quorin/lib/renderer/bridge/frame.h"

#include <gtest/gtest.h>

namespace quorin::renderer::bridge {
namespace {

using namespace std::string_literals;

TEST(FrameTest, ClientHeaders) {
  struct Case {
    const char* name;
    std::string bytes;
    // Together with the fault this tells the three outcomes apart: false with an empty fault means
    // that more bytes are needed.
    bool complete;         // a header came out
    const char* fault;     // or this fault ("" for none)
    std::uint64_t length;  // of the payload, when complete
    std::size_t header_size;
  };
  // Its four bytes count towards header_size: 2 + 4 = 6, 2 + 2 + 4 = 8 and 2 + 8 + 4 = 14 for the
  // three length forms.
  const std::string mask = "\x01\x02\x03\x04"s;
  // The long ping carries 0x00 0x7e, which is 126 and so a minimal 16-bit length; it gets past
  // that check and fails on the control frame limit.
  const Case cases[] = {
      {"nothing yet", "", false, "", 0, 0},
      {"first byte only", "\x81"s, false, "", 0, 0},
      {"mask not all there", "\x81\x85\x01\x02"s, false, "", 0, 0},
      {"short text", "\x81\x85"s + mask, true, "", 5, 6},
      {"16-bit length", "\x82\xfe\x01\x2c"s + mask, true, "", 300, 8},
      {"64-bit length", "\x82\xff\x00\x00\x00\x00\x00\x01\x00\x00"s + mask, true, "", 65536, 14},
      {"16-bit length not all there", "\x82\xfe\x01"s, false, "", 0, 0},
      {"unmasked", "\x81\x05hello"s, false, "unmasked frame", 0, 0},
      {"reserved bit", "\xc1\x80"s + mask, false, "reserved bits set", 0, 0},
      {"unknown opcode", "\x83\x80"s + mask, false, "unknown opcode", 0, 0},
      {"fragmented ping", "\x09\x80"s + mask, false, "bad control frame", 0, 0},
      {"long ping", "\x89\xfe\x00\x7e"s + mask, false, "bad control frame", 0, 0},
      {"16-bit length for a short payload", "\x81\xfe\x00\x05"s + mask, false,
       "frame length not minimal", 0, 0},
      {"64-bit length for a 16-bit payload", "\x81\xff\x00\x00\x00\x00\x00\x00\x01\x00"s + mask,
       false, "frame length not minimal", 0, 0},
      {"64-bit length with the top bit", "\x81\xff\x80\x00\x00\x00\x00\x00\x00\x00"s + mask, false,
       "frame length out of range", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedHeader parsed = ParseClientHeader(c.bytes);
    EXPECT_EQ(parsed.header.has_value(), c.complete);
    EXPECT_EQ(parsed.fault ? std::string(parsed.fault->why) : "", c.fault);
    if (parsed.fault) {
      EXPECT_EQ(parsed.fault->code, 1002);
    }
    if (parsed.header) {
      EXPECT_EQ(parsed.header->length, c.length);
      EXPECT_EQ(parsed.header->header_size, c.header_size);
    }
  }
}

TEST(FrameTest, UnmaskRestoresThePayloadAcrossPieces) {
  const std::array<std::uint8_t, 4> mask{0x37, 0xfa, 0x21, 0x3d};
  std::string masked = "\x7f\x9f\x4d\x51\x58"s;  // "Hello" masked, RFC 6455 5.7
  Unmask(masked.data(), 2, mask);
  // The offset carries the mask phase over the cut: 0x4d is payload byte 2 and needs mask byte
  // 0x21, giving 0x6c, the letter l.
  Unmask(masked.data() + 2, 3, mask, 2);
  EXPECT_EQ(masked, "Hello");
}

TEST(FrameTest, UnmaskOfLongPayloadsMatchesTheMaskByteByByte) {
  const std::array<std::uint8_t, 4> mask{0x37, 0xfa, 0x21, 0x3d};
  std::string plain;
  // 45 bytes make five whole words and a tail of five. The letters do not repeat within that
  // length, so a misplaced byte shows.
  for (int i = 0; i < 45; ++i) plain += static_cast<char>('A' + i % 50);
  std::string masked = plain;
  for (std::size_t i = 0; i < masked.size(); ++i)
    masked[i] = static_cast<char>(masked[i] ^ mask[i & 3]);
  // Split short of a word, at one, past one and past two, at every phase of the mask.
  for (std::size_t first : {0, 1, 2, 3, 6, 7, 8, 9, 17, 18}) {
    // Unmask works in place, so each split starts from a new masked copy.
    std::string copy = masked;
    Unmask(copy.data(), first, mask);
    Unmask(copy.data() + first, copy.size() - first, mask, first);
    EXPECT_EQ(copy, plain) << "split at " << first;
  }
}

TEST(FrameTest, ServerHeaders) {
  struct Case {
    Opcode opcode;
    std::uint64_t length;
    std::string bytes;
  };
  // Lengths on both sides of each switch: 125 is the last in a 2-byte header, 126 and 65535 bound
  // the 4-byte form, and 65536 is the first to need 10.
  const Case cases[] = {
      {Opcode::Text, 0, "\x81\x00"s},
      {Opcode::Text, 125, "\x81\x7d"s},
      {Opcode::Text, 126, "\x81\x7e\x00\x7e"s},
      {Opcode::Text, 65535, "\x81\x7e\xff\xff"s},
      {Opcode::Text, 65536, "\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00"s},
      {Opcode::Pong, 3, "\x8a\x03"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::array<std::uint8_t, 10> out{};
    const std::size_t size = EncodeServerHeader(c.opcode, c.length, out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), size), c.bytes);
  }
  EXPECT_EQ(CloseFrame(1000), "\x88\x02\x03\xe8"s);
  EXPECT_EQ(CloseFrame(0), "\x88\x00"s);
}

TEST(FrameTest, Utf8) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  // The overlong rows both stand for 0x2f: 0xc0 is refused as a lead byte, the three-byte form
  // only after decoding. The last two rows put the bad byte right after one and five whole ASCII
  // words, where the fast loop hands over to the decoder.
  const Case cases[] = {
      {"empty", "", true},
      {"ascii", R"({"type":"call"})", true},
      {"two-byte", "caf\xc3\xa9", true},
      {"four-byte", "\xf0\x9f\x98\x80", true},
      {"overlong slash", "\xc0\xaf", false},
      {"overlong three-byte", "\xe0\x80\xaf", false},
      {"surrogate", "\xed\xa0\x80", false},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
      {"cut short", "abc\xe2\x82", false},
      {"stray continuation", "\x80", false},
      {"fault after eight ASCII bytes", "abcdefgh\xff", false},
      {"fault after long ASCII", std::string(40, 'a') + "\xc3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsValidUtf8(c.text), c.valid);
  }
}

TEST(FrameTest, ClosePayloads) {
  struct Case {
    const char* name;
    std::string payload;
    std::uint16_t code;
    int fault_code;  // 0: accepted
  };
  const Case cases[] = {
      {"no code", "", 0, 0},
      {"normal", "\x03\xe8"s, 1000, 0},
      {"normal with a reason",
       "\x03\xe8"
       "bye"s,
       1000, 0},
      {"application code", "\x0b\xb8"s, 3000, 0},
      {"one byte", "\x03"s, 0, 1002},
      {"no status is never sent", "\x03\xed"s, 1005, 1002},
      {"unassigned", "\x07\xd0"s, 2000, 1002},
      {"reason not UTF-8", "\x03\xe8\xff"s, 1000, 1007},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value that no row expects, so a code left unset would show.
    std::uint16_t code = 1;
    const auto fault = CheckClosePayload(c.payload, code);
    EXPECT_EQ(fault ? fault->code : 0, c.fault_code);
    // Refused payloads are compared too: the code is stored before it is judged, so 1005 comes
    // back along with its fault.
    if (c.payload.size() > 1) {
      EXPECT_EQ(code, c.code);
    }
  }
}

}  // namespace
}  // namespace quorin::renderer::bridge
