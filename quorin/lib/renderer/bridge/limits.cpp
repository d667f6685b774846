/*
 * Turns two environment texts into SessionLimits, or into an error that names the variable and
 * repeats its text. SessionLimitsFromEnvironment only fetches the texts; ParseSessionLimits does
 * the checking. It starts from the struct's defaults and replaces a field only when its text is
 * non-empty and valid. The budget goes first, so of two bad texts only the budget is reported.
 */
#include "quorin/lib/renderer/bridge/limits.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace quorin::renderer::bridge {
namespace {

// A whole number that fits `max`, nothing else around it.
bool ParseCount(std::string_view text, std::uint64_t max, std::uint64_t& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  // For an unsigned type from_chars takes no sign and skips no spaces, so "-1" and " 30" fail. A
  // number too large for 64 bits gives an error code, and `at == end` refuses trailing text such
  // as ".5".
  const auto [at, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && at == end && out <= max;
}

}  // namespace

std::expected<SessionLimits, Error> ParseSessionLimits(std::string_view budget,
                                                       std::string_view stall) {
  SessionLimits limits;
  if (!budget.empty()) {
    unsigned shift = 0;
    switch (budget.back()) {
      case 'K':
      case 'k': shift = 10; break;
      case 'M':
      case 'm': shift = 20; break;
      case 'G':
      case 'g': shift = 30; break;
      default: break;
    }
    std::string_view digits = shift != 0 ? budget.substr(0, budget.size() - 1) : budget;
    std::uint64_t count = 0;
    // Below a kibibyte nothing works (the runtime script alone is larger); above a tebibyte the
    // number is surely a mistake.
    const std::uint64_t max = (std::uint64_t{1} << 40) >> shift;
    // `max` is already scaled down by the unit, so once ParseCount has passed, the shift cannot
    // overflow: for G it is 2^40 >> 30 = 1024, which refuses 1025G.
    if (!ParseCount(digits, max, count) || (count << shift) < 1024) {
      return std::unexpected(
          Errorf("QUORIN_BRIDGE_SESSION_BUDGET=%s: expected bytes from 1K to 1024G, "
                 "such as 64M",
                 std::string(budget).c_str()));
    }
    limits.budget = static_cast<std::size_t>(count << shift);
  }
  if (!stall.empty()) {
    std::uint64_t seconds = 0;
    if (!ParseCount(stall, 24 * 3600, seconds) || seconds == 0) {
      return std::unexpected(
          Errorf("QUORIN_BRIDGE_STALL_SECONDS=%s: expected whole seconds from 1 to 86400",
                 std::string(stall).c_str()));
    }
    limits.stall = std::chrono::seconds(seconds);
  }
  return limits;
}

std::expected<SessionLimits, Error> SessionLimitsFromEnvironment() {
  const char* budget = std::getenv("QUORIN_BRIDGE_SESSION_BUDGET");
  const char* stall = std::getenv("QUORIN_BRIDGE_STALL_SECONDS");
  // getenv gives null for an unset variable, and a string_view must not be built from null. Unset
  // and empty thus both keep the default.
  return ParseSessionLimits(budget ? budget : "", stall ? stall : "");
}

}  // namespace quorin::renderer::bridge
