/*
 * Builds the JavaScript call that delivers an event to the page. NotifyScript puts the name
 * through EscapeSingleQuoted and the data through JSON twice.
 */
#include "quorin/lib/renderer/bridge/script.h"

#include "quorin/lib/core/json.h"

namespace quorin::renderer::bridge {

std::string EscapeSingleQuoted(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\'': out += "\\'"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    // U+2028 and U+2029 (E2 80 A8/A9) end a line inside older engines' string literals.
    if (c == '\xe2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
        (text[i + 2] == '\xa8' || text[i + 2] == '\xa9')) {
      out += text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
      // With the loop's own increment this passes all three bytes of the character.
      i += 2;
      continue;
    }
    out += c;
  }
  return out;
}

std::expected<std::string, Error> NotifyScript(const messages::EventData& event) {
  std::string data = "[]";
  if (!event.Data.is_null()) {
    auto encoded = json::Write(event.Data);
    if (!encoded) return std::unexpected(encoded.error());
    data = std::move(*encoded);
  }
  // Quoting makes the JSON text a string argument: the list [1,2] is sent as "[1,2]", quotes
  // included.
  return "window.quorin._.Notify('" + EscapeSingleQuoted(event.Name) + "'," + json::Quote(data) +
         ")";
}

}  // namespace quorin::renderer::bridge
