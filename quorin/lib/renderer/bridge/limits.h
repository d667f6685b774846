#pragma once
// What one page may make the bridge hold, and how long it may leave it waiting. Set by the
// developer in the environment, read once when the bridge starts:
//
// - QUORIN_BRIDGE_SESSION_BUDGET: bytes a session may hold (default "64M"; a number with an
//   optional K, M or G suffix, powers of 1024). Page messages being handled and messages waiting
//   for the page are charged against it. While a session holds its budget or more it reads nothing
//   more from its page (TCP then holds the page back); nothing is dropped. Events the backend
//   sends are the one thing a page cannot be held back from: when those waiting for the page
//   would pass the budget, the session is closed (close code 1008).
// - QUORIN_BRIDGE_STALL_SECONDS: how long a page may take nothing of what waits for it before
//   its session is closed (default 30; close code 1008). A page paused in its debugger keeps its
//   connection and its answers until then.

#include <chrono>
#include <cstddef>
#include <expected>
#include <string_view>

#include "quorin/lib/core/error.h"

namespace quorin::renderer::bridge {

struct SessionLimits {
  std::size_t budget = std::size_t{64} << 20;
  std::chrono::milliseconds stall = std::chrono::seconds(30);
  // How long the reader waits for room while all a session holds is calls still running, with
  // nothing waiting for the page, before it reads the next message over the budget: such calls
  // may be waiting for that very message (a bound function waiting for an event of the page).
  // Not a setting of its own; tests shorten it.
  std::chrono::milliseconds runningCalls = std::chrono::seconds(5);
};

// Parses the two texts as the environment gives them; an empty text keeps the default.
std::expected<SessionLimits, Error> ParseSessionLimits(std::string_view budget,
                                                       std::string_view stall);

// The limits from the environment (QUORIN_BRIDGE_SESSION_BUDGET, QUORIN_BRIDGE_STALL_SECONDS).
std::expected<SessionLimits, Error> SessionLimitsFromEnvironment();

}  // namespace quorin::renderer::bridge
