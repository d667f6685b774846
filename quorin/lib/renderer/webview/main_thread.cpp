#include "quorin/lib/renderer/webview/main_thread.h"

#include <atomic>
#include <utility>

#include "quorin/lib/renderer/webview/answer_wait.h"
#include "quorin/lib/renderer/webview/window_state.h"

namespace quorin::renderer::webview {
namespace {

// One posted function on its way to the main thread; the main thread deletes it after running.
// `published` repeats, in terms the C++ memory model (and its checkers) can see, the hand-over
// that the queue's own lock already orders.
struct WorkItem {
  std::function<void()> f;
  std::atomic<bool> published = false;
};

WorkItem* take(WindowState* w) {
  auto* item = static_cast<WorkItem*>(g_async_queue_try_pop(w->workQueue));
  if (item) (void)item->published.load(std::memory_order_acquire);
  return item;
}

gboolean drain(gpointer data) {
  runPosted(static_cast<WindowState*>(data));
  return G_SOURCE_REMOVE;  // the next post into an empty queue adds a new source
}

}  // namespace

void postToMainThread(WindowState* w, std::function<void()> f) {
  auto* item = new WorkItem{std::move(f)};
  item->published.store(true, std::memory_order_release);
  g_async_queue_lock(w->workQueue);
  g_async_queue_push_unlocked(w->workQueue, item);
  // One idle source per burst: only the post that finds the queue empty adds one, and none while
  // the main thread handles a page message, which it ends by emptying the queue.
  if (g_async_queue_length_unlocked(w->workQueue) == 1 &&
      w->messagesInHand.load(std::memory_order_relaxed) == 0) {
    g_idle_add(drain, w);
  }
  g_async_queue_unlock(w->workQueue);
  // Counted last: a main thread that waits awake for it goes on to poll, which must find the
  // context already woken by the idle source.
  countPost();
}

void runPosted(WindowState* w) {
  while (WorkItem* item = take(w)) {
    std::function<void()> f = std::move(item->f);
    delete item;
    if (f) f();
  }
}

void dropPosted(WindowState* w) {
  while (WorkItem* item = take(w)) delete item;
}

}  // namespace quorin::renderer::webview
