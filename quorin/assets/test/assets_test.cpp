// The embedded page assets: the generated default stylesheet carries real Roboto WOFF faces and a
// palette PNG logo, and the scripts are embedded whole.
#include "quorin/assets/assets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Collects six bits per character and emits a byte once eight are there. For "TQ==", T is 19 and Q
// is 16, giving 1232 in 12 bits; shifting right by 4 yields 77, the letter M, and the 4 leftover
// bits are dropped.
std::string DecodeBase64(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    auto pos = kAlphabet.find(c);
    if (pos == std::string_view::npos) {
      // A fatal assertion would not compile in a function that returns a value, so the failure is
      // recorded and the bytes decoded so far are returned.
      ADD_FAILURE() << "not base64: " << c;
      return out;
    }
    // Bits already emitted stay in the buffer and drift out at the top; the mask below keeps them
    // out of the next byte.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xff));
    }
  }
  return out;
}

// The caller must make sure that four bytes exist at the offset. The cast to unsigned char stops
// bytes from 0x80 up from being sign-extended over the earlier ones.
std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The base64 payloads of every data address with the given prefix, in order of appearance.
std::vector<std::string> Payloads(std::string_view css, std::string_view prefix) {
  std::vector<std::string> found;
  for (auto at = css.find(prefix); at != std::string_view::npos; at = css.find(prefix, at + 1)) {
    auto begin = at + prefix.size();
    // Base64 has no closing parenthesis, so the first one found ends the address.
    auto end = css.find(')', begin);
    found.push_back(DecodeBase64(css.substr(begin, end - begin)));
  }
  return found;
}

TEST(DefaultCSS, HoldsFourRobotoWoffFacesInWeightOrder) {
  std::string_view css = quorin::assets::DefaultCSS();
  auto fonts = Payloads(css, "url(data:application/font-woff;charset=utf-8;base64,");
  ASSERT_EQ(fonts.size(), 4u);
  for (const auto& font : fonts) {
    // A WOFF header is 44 bytes long. Asserting this first keeps the reads at offsets 4 and 8
    // inside the data.
    ASSERT_GT(font.size(), 44u);
    EXPECT_EQ(font.substr(0, 4), "wOFF");
    EXPECT_EQ(BigEndian32(font, 4), 0x00010000u) << "TrueType outlines";
    EXPECT_EQ(BigEndian32(font, 8), font.size()) << "length field matches the decoded file";
  }
  // Each search starts at the previous match, so the weights must appear in rising order, not
  // merely be present.
  std::size_t last = 0;
  for (std::string_view weight :
       {"font-weight: 300;", "font-weight: 400;", "font-weight: 500;", "font-weight: 700;"}) {
    auto at = css.find(weight, last);
    ASSERT_NE(at, std::string_view::npos) << weight;
    last = at;
  }
  EXPECT_EQ(Count(css, "@font-face {"), 4u);
  EXPECT_EQ(Count(css, ") format('woff');"), 4u);
  EXPECT_EQ(Count(css, "font-family: 'Roboto';"), 4u);
  EXPECT_EQ(Count(css, "font-style: normal;"), 4u);
  EXPECT_GT(css.find("html { font-family: 'Roboto' }"), css.rfind("@font-face"));
}

TEST(DefaultCSS, LogoClassShowsAPalettePng) {
  std::string_view css = quorin::assets::DefaultCSS();
  auto logos = Payloads(css, "url(data:image/png;base64,");
  ASSERT_EQ(logos.size(), 1u);
  const std::string& png = logos[0];
  // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, which covers the fixed offsets
  // read below.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // The IHDR data starts at 16, after the signature, the chunk length and the chunk type: width
  // first, then height at 20.
  EXPECT_EQ(BigEndian32(png, 16), 1024u);
  EXPECT_EQ(BigEndian32(png, 20), 1024u);
  EXPECT_EQ(static_cast<int>(png[24]), 8) << "bit depth";
  EXPECT_EQ(static_cast<int>(png[25]), 3) << "palette colour type";

  auto rule = css.find(".quorin-logo {");
  ASSERT_NE(rule, std::string_view::npos);
  EXPECT_LT(rule, css.find("url(data:image/png;base64,"));
  EXPECT_NE(css.find("background-size: cover;", rule), std::string_view::npos);
}

// Checking both the first and the last text of a script catches one that was cut short while being
// embedded.
TEST(EmbeddedScripts, AreWhole) {
  std::string_view runtime = quorin::assets::RuntimeJS();
  EXPECT_TRUE(runtime.starts_with("// The quorin page runtime."));
  EXPECT_TRUE(runtime.ends_with("  emit('quorin:loaded');\n})();\n"));
  std::string_view client = quorin::assets::BridgeClientJS();
  EXPECT_TRUE(client.starts_with("// The page side of the development bridge."));
  EXPECT_NE(client.find("'ws://localhost:34115/bridge'"), std::string_view::npos);
  EXPECT_TRUE(client.ends_with("  connect();\n})();\n"));
}

}  // namespace
