#include "quorin/lib/renderer/webview/style_text.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace quorin::renderer::webview {
namespace {

bool needsEscape(unsigned char c) {
  return c < 0x20 || c > 0x7F || c == '<' || c == '>' || c == '\\' || c == '\'' || c == '"';
}

}  // namespace

std::size_t escapeStyleText(const char* text, char* out, std::size_t room) {
  std::size_t count = 1;
  const bool writing = out != nullptr && room > 0;
  char* at = out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (needsEscape(*p)) {
      count += 4;
      // Whole escapes only: half of one would break the script string.
      if (writing && room > 4) {
        std::snprintf(at, room, "\\x%02x", *p);
        at += 4;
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
  std::size_t n = escapeStyleText(css, nullptr, 0);
  std::vector<char> escaped(n, '\0');
  escapeStyleText(css, escaped.data(), escaped.size());
  std::string script;
  script.reserve(std::strlen(kStyleFunction) + n + 4);
  script += kStyleFunction;
  script += "(\"";
  script += escaped.data();
  script += "\")";
  return script;
}

}  // namespace quorin::renderer::webview
