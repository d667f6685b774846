#include "quorin/lib/renderer/webview/style_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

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

char* writeEscape(char* at, unsigned char c) {
  *at++ = '\\';
  *at++ = 'x';
  *at++ = kHexDigits[c >> 4];
  *at++ = kHexDigits[c & 15];
  return at;
}

}  // namespace

std::size_t escapeStyleText(const char* text, char* out, std::size_t room) {
  std::size_t count = 1;
  const bool writing = out != nullptr && room > 0;
  char* at = out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (kNeedsEscape[*p]) {
      count += 4;
      // Whole escapes only: half of one would break the script string.
      if (writing && room > 4) {
        at = writeEscape(at, *p);
        room -= 4;
      } else if (writing) {
        room = 1;  // and stop there
      }
    } else {
      count += 1;
      if (writing && room > 1) {
        *at++ = static_cast<char>(*p);
        --room;
      }
    }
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
    for (; *p && kNeedsEscape[*p]; ++p) at = writeEscape(at, *p);
  }
  std::copy(kClose.begin(), kClose.end(), at);
  return script;
}

}  // namespace quorin::renderer::webview
