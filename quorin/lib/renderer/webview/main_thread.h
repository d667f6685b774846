#pragma once
// Work posted to the main thread: one locked queue of functions per window, drained by one idle
// source per burst. A post that finds the queue empty adds the source, unless the main thread is
// handling a page message, which it ends by draining the queue itself (the quick answer of a call
// goes out at once, instead of one loop iteration later).

#include <functional>

namespace quorin::renderer::webview {

struct WindowState;

// Any thread. Queues f to run once on the main thread, after everything posted before it; f
// never runs inside this call.
void postToMainThread(WindowState* w, std::function<void()> f);
// Main thread. Runs what is queued, in order, until the queue is empty.
void runPosted(WindowState* w);
// Main thread, once the window is gone: what is queued will never run and is released.
void dropPosted(WindowState* w);

}  // namespace quorin::renderer::webview
