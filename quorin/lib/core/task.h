#pragma once
// Go: runs a function on a task of its own. Tasks come from one process-wide pool that reuses
// idle threads and starts a new one whenever all are busy, so a task that blocks (a dialog, a
// slow bound function) never holds up another. Idle threads retire after a while. A task that
// throws ends nothing: the exception is written to standard error. Any thread.

#include <cstdint>
#include <functional>

namespace quorin {

void Go(std::function<void()> task);

// How many tasks this thread has submitted so far. A thread that hands work to tasks, such as a
// window handling a page message, tells by it whether what it just did started any.
std::uint64_t TasksSubmittedHere();

// While one lives on a task's thread, the tasks that thread submits stay with it: they run there,
// in order, as soon as the current task returns, and no other thread has to be woken for them.
// For a task that is about to end anyway, such as one that has read a message and started its
// handling. Should the current task still be running about a millisecond later, the pool hands
// them to other threads, so they are held up no longer than that. Off the pool's threads it has
// no effect.
class KeepTasksHere {
 public:
  KeepTasksHere();
  ~KeepTasksHere();
  KeepTasksHere(const KeepTasksHere&) = delete;
  KeepTasksHere& operator=(const KeepTasksHere&) = delete;
};

}  // namespace quorin
