#pragma once
// How long the framework's threads wait awake, or hold on, before they sleep or hand work on:
// every such constant in one place. None of these waits is needed for anything to work; each
// trades CPU time for latency, and by default the framework waits awake only where the wait is
// bounded by a handful of instructions of another thread (a brief lock, a turn in the inbox).
// Spinning for the next task or for a call's answer is off: a page polling the backend would
// keep a core busy, and a laptop's battery would pay for it.
//
// Tests and benchmarks set them with SetWaiting, best before the first window or task; a change
// applies to the waits that begin after it. Any thread.

#include <chrono>

namespace quorin {

struct Waiting {
  // A task thread whose last wait for a task was shorter than this waits for the next one awake
  // up to this long before it sleeps. 0: it sleeps at once.
  std::chrono::microseconds taskSpin{0};
  // How long tasks kept by a thread (KeepTasksHere) may wait behind its current task before
  // other threads take them.
  std::chrono::microseconds keptPatience{1000};
  // An idle task thread retires after this long.
  std::chrono::seconds idleLifetime{30};
  // How many times LockBriefly tries a lock, a pause apart, before it sleeps on it: a lock held
  // for a few instructions is usually free again by then.
  int briefLockSpins = 200;
  // How long a delivery to the dispatcher that finds the turn taken waits for it (a turn takes a
  // microsecond or two) before it leaves its message to the turn's holder.
  std::chrono::microseconds turnPatience{10};
  // The window, after a page message that started a task: how long its handler waits awake for
  // the answer, and how long the main loop, about to sleep, then waits awake for it. 0: neither.
  std::chrono::microseconds answerPatienceHere{0};
  std::chrono::microseconds answerPatience{0};
};

// The values in force.
Waiting CurrentWaiting();
void SetWaiting(const Waiting& waiting);

// The single fields, for the waits themselves: each read costs a relaxed load.
std::chrono::microseconds TaskSpin();
std::chrono::microseconds KeptPatience();
std::chrono::seconds IdleLifetime();
int BriefLockSpins();
std::chrono::microseconds TurnPatience();
std::chrono::microseconds AnswerPatienceHere();
std::chrono::microseconds AnswerPatience();

}  // namespace quorin
