#include "quorin/lib/renderer/page_scripts.h"

namespace quorin::renderer {

std::string escapeJS(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string excerpt(std::string_view text) {
  constexpr std::size_t kChars = 45;
  if (text.size() <= kChars) return std::string(text);
  // Count characters, not bytes, so that a multi-byte character is never cut.
  std::size_t end = 0, chars = 0;
  while (end < text.size() && chars < kChars) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    ++chars;
  }
  std::string out(text.substr(0, end));
  out += "...";
  return out;
}

std::string bindingScript(std::string_view name) {
  return "window.quorin._.NewBinding('" + std::string(name) + "');";
}

std::string callbackScript(std::string_view response) {
  return "window.quorin._.Callback('" + std::string(response) + "');";
}

std::string notifyScript(std::string_view name, std::string_view dataString) {
  return "window.quorin._.Notify('" + escapeJS(name) + "'," + std::string(dataString) + ")";
}

std::string addScriptScript(std::string_view escapedScript, std::string_view id) {
  return "quorin._.AddScript('" + std::string(escapedScript) + "', '" + std::string(id) + "')";
}

}  // namespace quorin::renderer
