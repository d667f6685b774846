#pragma once
// The fast path of JSON reading: texts that the library reader takes as they are. It validates as
// strictly as the full reader (UTF-8, escapes, control characters, numbers, structure), so a text
// it reads reads the same with either; anything it refuses or cannot represent (a syntax error, a
// number beyond 64-bit integers, deeper nesting than `max_depth`, text after the value) is left to
// the full reader, which alone words errors.

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

#include "quorin/lib/core/error.h"
#include "quorin/lib/core/value.h"

namespace quorin::json {

// The one JSON value that `text` holds (white space around it allowed), or nothing.
std::optional<Value> FastRead(std::string_view text, std::size_t max_depth);

// Read (whole_text false) or ReadAll (true) without the fast path: what every text read before
// it, which the fast path must match to the byte (the tests and the read fuzz target compare).
std::expected<Value, Error> ReadByTokenizer(std::string_view text, bool whole_text);

}  // namespace quorin::json
