#pragma once
// Lone UTF-16 surrogate escapes in JSON text. JSON.stringify writes a string cut inside a
// surrogate pair (a text field truncated by length in the middle of an emoji) as a lone "\ud83d";
// the reader takes each such escape as U+FFFD, as the writer does with ill-formed UTF-8, instead of
// refusing the whole text.

#include <optional>
#include <string>
#include <string_view>

namespace quorin::json {

// `text` with every lone surrogate escape ("\ud800".."\udfff" not part of a high-low pair)
// replaced by "\ufffd", or nothing when it has none. The replacement has the escape's length, so
// every other character keeps its offset and error texts keep their meaning. Only escapes are
// touched: an escaped backslash before "u" ("\\ud800") is text, and a raw backslash outside a
// string is a syntax error either way.
std::optional<std::string> RepairLoneSurrogates(std::string_view text);

}  // namespace quorin::json
