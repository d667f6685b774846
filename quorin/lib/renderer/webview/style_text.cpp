#include "quorin/lib/renderer/webview/style_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "quorin/lib/core/utf8.h"

namespace quorin::renderer::webview {
namespace {

// A table, since the default stylesheet is half a megabyte and is escaped at every page start.
constexpr auto kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c < 0x20 || c > 0x7F || c == '<' || c == '>' || c == '\\' || c == '\'' || c == '"';
  }
  return table;
}();

constexpr char kHexDigits[] = "0123456789abcdef";

// The escape of the character at the start of `p` (a byte that needs one): at most 12 bytes.
struct Escape {
  std::size_t consumed;  // bytes of the text
  std::size_t length;    // bytes of `text`
  char text[12];
};

void putUnit(char* at, unsigned unit) {
  at[0] = '\\';
  at[1] = 'u';
  for (int k = 0; k < 4; ++k) at[2 + k] = kHexDigits[(unit >> (12 - 4 * k)) & 15];
}

Escape escapeAt(const unsigned char* p) {
  Escape e{};
  if (*p < 0x80) {
    e.consumed = 1;
    e.length = 4;
    e.text[0] = '\\';
    e.text[1] = 'x';
    e.text[2] = kHexDigits[*p >> 4];
    e.text[3] = kHexDigits[*p & 15];
    return e;
  }
  // A whole character as one or two UTF-16 units: the page's string holds the character itself.
  // A byte that starts no well-formed sequence stands for U+FFFD, as in the JSON writer.
  const auto s = reinterpret_cast<const char*>(p);
  const auto [cp, len] = DecodeUTF8(std::string_view(s, strnlen(s, 4)));
  if (len == 0) {
    e.consumed = 1;
    e.length = 6;
    putUnit(e.text, 0xFFFD);
    return e;
  }
  e.consumed = len;
  if (cp < 0x10000) {
    e.length = 6;
    putUnit(e.text, cp);
  } else {
    e.length = 12;
    putUnit(e.text, 0xD800 + ((cp - 0x10000) >> 10));
    putUnit(e.text + 6, 0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
  return e;
}

}  // namespace

std::size_t escapeStyleText(const char* text, char* out, std::size_t room) {
  std::size_t count = 1;
  const bool writing = out != nullptr && room > 0;
  char* at = out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    if (!kNeedsEscape[*p]) {
      count += 1;
      if (writing && room > 1) {
        *at++ = static_cast<char>(*p);
        --room;
      }
      ++p;
      continue;
    }
    const Escape e = escapeAt(p);
    count += e.length;
    // Whole escapes only: half of one would break the script string.
    if (writing && room > e.length) {
      at = std::copy_n(e.text, e.length, at);
      room -= e.length;
    } else if (writing) {
      room = 1;  // and stop there
    }
    p += e.consumed;
  }
  if (writing) *at = '\0';
  return count;
}

std::string styleScript(const char* css) {
  static constexpr std::string_view kOpen = "(\"", kClose = "\")";
  const std::size_t functionSize = std::strlen(kStyleFunction);
  const std::size_t escapedSize = escapeStyleText(css, nullptr, 0) - 1;
  // Written in place into one allocation of the exact size: no intermediate copy of the text.
  std::string script(functionSize + kOpen.size() + escapedSize + kClose.size(), '\0');
  char* at = script.data();
  at = std::copy_n(kStyleFunction, functionSize, at);
  at = std::copy(kOpen.begin(), kOpen.end(), at);
  // Runs of plain bytes (the base64 of the fonts is one long run) are copied whole.
  const auto* p = reinterpret_cast<const unsigned char*>(css);
  while (*p) {
    const unsigned char* run = p;
    while (*p && !kNeedsEscape[*p]) ++p;
    at = std::copy(run, p, at);
    while (*p && kNeedsEscape[*p]) {
      const Escape e = escapeAt(p);
      at = std::copy_n(e.text, e.length, at);
      p += e.consumed;
    }
  }
  std::copy(kClose.begin(), kClose.end(), at);
  return script;
}

}  // namespace quorin::renderer::webview
