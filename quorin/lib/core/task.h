#pragma once
// Go: runs a function on a task of its own. Tasks come from one process-wide pool that reuses
// idle threads and starts a new one whenever all are busy, so a task that blocks (a dialog, a
// slow bound function) never holds up another. Idle threads retire after a while. Any thread.

#include <functional>

namespace quorin {

void Go(std::function<void()> task);

}  // namespace quorin
