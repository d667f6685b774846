#pragma once
// Termination signals (SIGINT, SIGTERM) turned into calls of a handler on a listener thread of
// its own, once per delivered signal. The process-wide signal action only writes to a pipe, so it
// does not matter which thread the kernel picks, including threads the toolkit started earlier.
// While the handler runs, at most one further signal is kept; others are dropped.

#include <functional>

namespace quorin::app {

// Installs the handler; from now on SIGINT and SIGTERM no longer end the process by themselves.
// The listener stays until the process ends; a later call replaces the handler. Main thread.
void HandleTerminationSignals(std::function<void()> handler);

}  // namespace quorin::app
