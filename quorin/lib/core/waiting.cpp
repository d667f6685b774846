/*
 * Keeps the wait settings in one process-wide set of atomics, seeded from a default-constructed
 * Waiting on first use. SetWaiting stores them one by one, each accessor loads one, and
 * CurrentWaiting gathers them through the accessors. No lock joins the fields, so a read that
 * overlaps SetWaiting may mix old and new values.
 */
#include "quorin/lib/core/waiting.h"

#include <atomic>
#include <cstdint>

namespace quorin {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

// One atomic per field: a wait reads only its own, and a reader never sees a torn value.
struct Stored {
  std::atomic<std::int64_t> taskSpinUs;
  std::atomic<std::int64_t> keptPatienceUs;
  // Whole seconds, where the other durations here are microseconds.
  std::atomic<std::int64_t> idleLifetimeS;
  std::atomic<int> briefLockSpins;
  std::atomic<std::int64_t> turnPatienceUs;
  std::atomic<std::int64_t> answerPatienceHereUs;
  std::atomic<std::int64_t> answerPatienceUs;
};

Stored& stored() {
  static Stored s = [] {
    const Waiting d;
    // Filled by position, so the order must match the members of Stored: a swap of two int64
    // counts would still compile.
    return Stored{d.taskSpin.count(),      d.keptPatience.count(), d.idleLifetime.count(),
                  d.briefLockSpins,        d.turnPatience.count(), d.answerPatienceHere.count(),
                  d.answerPatience.count()};
  }();
  return s;
}

// Relaxed is enough because each value stands alone and no other data is published through it.
constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

Waiting CurrentWaiting() {
  return {TaskSpin(),     KeptPatience(),       IdleLifetime(),  BriefLockSpins(),
          TurnPatience(), AnswerPatienceHere(), AnswerPatience()};
}

// Raw counts are stored with no range check.
void SetWaiting(const Waiting& w) {
  Stored& s = stored();
  s.taskSpinUs.store(w.taskSpin.count(), kRelaxed);
  s.keptPatienceUs.store(w.keptPatience.count(), kRelaxed);
  s.idleLifetimeS.store(w.idleLifetime.count(), kRelaxed);
  s.briefLockSpins.store(w.briefLockSpins, kRelaxed);
  s.turnPatienceUs.store(w.turnPatience.count(), kRelaxed);
  s.answerPatienceHereUs.store(w.answerPatienceHere.count(), kRelaxed);
  s.answerPatienceUs.store(w.answerPatience.count(), kRelaxed);
}

microseconds TaskSpin() { return microseconds(stored().taskSpinUs.load(kRelaxed)); }
microseconds KeptPatience() { return microseconds(stored().keptPatienceUs.load(kRelaxed)); }
seconds IdleLifetime() { return seconds(stored().idleLifetimeS.load(kRelaxed)); }
int BriefLockSpins() { return stored().briefLockSpins.load(kRelaxed); }
microseconds TurnPatience() { return microseconds(stored().turnPatienceUs.load(kRelaxed)); }
microseconds AnswerPatienceHere() {
  return microseconds(stored().answerPatienceHereUs.load(kRelaxed));
}
microseconds AnswerPatience() { return microseconds(stored().answerPatienceUs.load(kRelaxed)); }

}  // namespace quorin
