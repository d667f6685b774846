#include "quorin/lib/core/json_surrogates.h"

#include <cstring>

namespace quorin::json {
namespace {

constexpr std::size_t kEscape = 6;  // \uXXXX

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a well-formed "\uXXXX" at `at`, or -1.
long UnitAt(std::string_view text, std::size_t at) {
  if (text.size() - at < kEscape || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = 2; k < kEscape; ++k) {
    const int digit = HexDigit(text[at + k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool IsHigh(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::string> RepairLoneSurrogates(std::string_view text) {
  std::optional<std::string> repaired;
  // Backslashes are rare in most texts: each is found with memchr, not by looking at every byte.
  std::size_t i = 0;
  while (i < text.size()) {
    const void* found = std::memchr(text.data() + i, '\\', text.size() - i);
    if (!found) break;
    i = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    const long unit = UnitAt(text, i);
    if (IsHigh(unit) && IsLow(UnitAt(text, i + kEscape))) {
      i += 2 * kEscape;  // a pair
    } else if (IsHigh(unit) || IsLow(unit)) {
      if (!repaired) repaired.emplace(text);
      repaired->replace(i, kEscape, "\\ufffd");
      i += kEscape;
    } else {
      i += 2;  // any other escape: its second character is never the start of one
    }
  }
  return repaired;
}

}  // namespace quorin::json
