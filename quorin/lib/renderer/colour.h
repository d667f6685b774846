#pragma once
// CSS colour texts as the renderer accepts them: #rgb, #rrggbb, rgb(r, g, b) and
// rgba(r, g, b, a), letters in either case.

#include <cstdint>
#include <expected>
#include <string_view>

#include "quorin/lib/core/error.h"

namespace quorin::renderer {

struct RGBA {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  friend bool operator==(const RGBA&, const RGBA&) = default;
};

// Components are integers 0 to 255 without leading zeros, all three plain or all three with "%";
// blanks may stand around components and commas; alpha is 0, 1, or 0. followed by digits.
// Anything else fails with "Parsing of color failed, Bad Color".
std::expected<RGBA, Error> ParseColour(std::string_view text);

}  // namespace quorin::renderer
