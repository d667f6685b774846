/*
 * Runs ParseSessionLimits over a table of text pairs and checks either both resulting limits or
 * the exact error message. It passes the texts directly, so the process environment plays no part.
 */
#include "quorin/lib/renderer/bridge/limits.h"

#include <gtest/gtest.h>

namespace quorin::renderer::bridge {
namespace {

using namespace std::chrono_literals;

TEST(SessionLimitsTest, Parse) {
  struct Case {
    const char* budget;
    const char* stall;
    std::size_t want_budget;  // 0: refused
    std::chrono::milliseconds want_stall;
    const char* error;
  };
  // The accepted rows include both lower bounds (1k, 1 second) and the upper stall bound, 86400.
  // Among the refused ones, 1023 and 1025G lie just outside the budget's range, and the
  // twenty-digit number does not fit 64 bits. "64MiB" ends in B, which is no suffix, so the whole
  // text is parsed as a number and stops at the M.
  const Case cases[] = {
      {"", "", 64u << 20, 30s, ""},
      {"64M", "30", 64u << 20, 30s, ""},
      {"1k", "1", 1024, 1s, ""},
      {"2G", "", std::size_t{2} << 30, 30s, ""},
      {"1048576", "86400", 1u << 20, 86400s, ""},
      {"1023", "", 0, 0s,
       "QUORIN_BRIDGE_SESSION_BUDGET=1023: expected bytes from 1K to 1024G, such as 64M"},
      {"64MiB", "", 0, 0s,
       "QUORIN_BRIDGE_SESSION_BUDGET=64MiB: expected bytes from 1K to 1024G, such as 64M"},
      {"-1M", "", 0, 0s,
       "QUORIN_BRIDGE_SESSION_BUDGET=-1M: expected bytes from 1K to 1024G, such as 64M"},
      {"M", "", 0, 0s,
       "QUORIN_BRIDGE_SESSION_BUDGET=M: expected bytes from 1K to 1024G, such as 64M"},
      {"1025G", "", 0, 0s,
       "QUORIN_BRIDGE_SESSION_BUDGET=1025G: expected bytes from 1K to 1024G, such as 64M"},
      {"99999999999999999999", "", 0, 0s,
       "QUORIN_BRIDGE_SESSION_BUDGET=99999999999999999999: expected bytes from 1K to 1024G, such as 64M"},
      {"", "0", 0, 0s, "QUORIN_BRIDGE_STALL_SECONDS=0: expected whole seconds from 1 to 86400"},
      {"", "1.5", 0, 0s, "QUORIN_BRIDGE_STALL_SECONDS=1.5: expected whole seconds from 1 to 86400"},
      {"", " 30", 0, 0s, "QUORIN_BRIDGE_STALL_SECONDS= 30: expected whole seconds from 1 to 86400"},
      {"", "86401", 0, 0s,
       "QUORIN_BRIDGE_STALL_SECONDS=86401: expected whole seconds from 1 to 86400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.budget) + " / " + c.stall);
    const auto limits = ParseSessionLimits(c.budget, c.stall);
    // Zero marks refusal by either setting: the rows with a bad stall have it too, although their
    // empty budget is fine.
    if (c.want_budget == 0) {
      ASSERT_FALSE(limits);
      EXPECT_EQ(limits.error().message(), c.error);
      continue;
    }
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a result that holds a value.
    ASSERT_TRUE(limits) << limits.error().message();
    EXPECT_EQ(limits->budget, c.want_budget);
    EXPECT_EQ(limits->stall, c.want_stall);
  }
}

}  // namespace
}  // namespace quorin::renderer::bridge
