/*
 * Turns a Range header into inclusive byte offsets by trimming it, cutting it at the dash and
 * parsing both sides. Text it cannot use as one range gives Whole, while a well-formed range that
 * covers no byte of the file gives Unsatisfiable.
 */
#include "quorin/lib/files/byte_range.h"

#include <charconv>
#include <optional>

namespace quorin::files {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Digits only, no sign; empty is none.
std::optional<std::uint64_t> Number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first character that is no digit, so "12x" fails the end check; a number
  // beyond 64 bits sets ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

ByteRange RangeOf(std::string_view header, std::uint64_t size) {
  header = Trimmed(header);
  constexpr std::string_view kUnit = "bytes=";
  if (!header.starts_with(kUnit)) return {};
  const std::string_view asked = Trimmed(header.substr(kUnit.size()));
  const auto dash = asked.find('-');
  if (dash == std::string_view::npos || asked.find(',') != std::string_view::npos) return {};
  const std::string_view firstText = Trimmed(asked.substr(0, dash));
  const std::string_view lastText = Trimmed(asked.substr(dash + 1));
  const auto first = Number(firstText);
  const auto last = Number(lastText);
  if ((!firstText.empty() && !first) || (!lastText.empty() && !last)) return {};

  if (firstText.empty()) {
    // The last n bytes.
    if (!last) return {};
    if (*last == 0 || size == 0) return {ByteRange::Kind::Unsatisfiable};
    // Capped so that size - n cannot wrap below zero: "bytes=-900" of 500 bytes gives 0 to 499.
    const std::uint64_t n = std::min(*last, size);
    return {ByteRange::Kind::Part, size - n, size - 1};
  }
  if (last && *last < *first) return {};
  if (*first >= size) return {ByteRange::Kind::Unsatisfiable};
  // The size is above zero here, so size - 1 is valid: "bytes=100-" of 500 bytes gives 100 to 499.
  return {ByteRange::Kind::Part, *first, last ? std::min(*last, size - 1) : size - 1};
}

}  // namespace quorin::files
