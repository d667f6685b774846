#pragma once
// Bounded waits for tests: "eventually within N s", never a sleep.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorin::testing {

// How long a test waits for something that should happen by default. Generous, since a window
// under a sanitizer starts slowly; a wait that is meant to time out passes its own limit.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(15);

// Waits until `done` holds (checked under `mu` whenever `cv` is notified), at most `limit`.
template <typename Pred>
bool WaitFor(std::mutex& mu, std::condition_variable& cv, Pred done,
             std::chrono::milliseconds limit = kPatience) {
  std::unique_lock lock(mu);
  return cv.wait_for(lock, limit, done);
}

}  // namespace quorin::testing
