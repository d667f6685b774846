#pragma once
// LockBriefly: locks a mutex that is only ever held for a few instructions but by many threads,
// spinning a little before sleeping on it: a sleep costs two system calls per hand-over, and
// the holder is usually done by the time a spin or two has passed.

#include <mutex>

#include "quorin/lib/core/waiting.h"

namespace quorin {

// Tells the CPU that this is a spin-wait loop: it saves power and yields to a sibling thread.
inline void PauseCPU() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

inline void LockBriefly(std::mutex& mu) {
  const int spins = BriefLockSpins();
  for (int spin = 0; spin < spins; ++spin) {
    if (mu.try_lock()) return;
    PauseCPU();
  }
  mu.lock();
}

// A std::unique_lock taken with LockBriefly, for condition variables.
inline std::unique_lock<std::mutex> BriefLock(std::mutex& mu) {
  LockBriefly(mu);
  return std::unique_lock<std::mutex>(mu, std::adopt_lock);
}

}  // namespace quorin
