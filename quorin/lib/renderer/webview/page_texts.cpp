// The texts the page posts on its channel, handed to the window's callback in the order posted,
// with the answers of the calls they start sent as soon as they are there.

#include <string_view>

#include "quorin/lib/core/task.h"
#include "quorin/lib/renderer/webview/answer_wait.h"
#include "quorin/lib/renderer/webview/main_thread.h"
#include "quorin/lib/renderer/webview/web_view_policy.h"
#include "quorin/lib/renderer/webview/window_state.h"
#include "quorin/lib/renderer/webview/toolkit.h"

namespace quorin::renderer::webview {
namespace {

constexpr std::size_t kTextsBetweenAnswers = 2048;

// One text of the page, handed to the callback and followed by the answers it started (or, for
// the last of several in hand, those the texts since `tasksBefore` started).
void handlePageText(WindowState* w, GBytes* bytes, std::uint64_t tasksBefore) {
  // As bytes rather than a C string: a page's text may hold NULs, and it arrives whole.
  gsize size = 0;
  const void* text = bytes ? g_bytes_get_data(bytes, &size) : nullptr;
  // Without the lock: a post that comes too early to see this adds an idle source, as before.
  w->messagesInHand.fetch_add(1, std::memory_order_relaxed);
  w->onText(text ? std::string_view(static_cast<const char*>(text), size) : std::string_view());
  // Read before the queue: a post counted here is in the queue by the time it is looked at.
  const std::uint64_t postsBefore = postsSoFar();
  // A quick call has usually posted its answer by now: sent from here, it goes out at once
  // instead of one main-loop iteration later, behind whatever else the loop has ready. Posts made
  // meanwhile added no idle source, counting on this.
  g_async_queue_lock(w->workQueue);
  w->messagesInHand.fetch_sub(1, std::memory_order_relaxed);
  const bool posted = g_async_queue_length_unlocked(w->workQueue) > 0;
  g_async_queue_unlock(w->workQueue);
  if (!w->pageTexts.empty()) {
    // More of the page's texts in hand: their answers go out together after the last of them,
    // in fewer evaluations, and no wait holds the rest up.
    return;
  }
  if (posted) {
    runPosted(w);
  } else if (TasksSubmittedHere() != tasksBefore) {
    // Its answer, most likely, is on its way. Once this handler returns, the engine's own work
    // keeps the main thread for 30-40 us before the loop polls again; a quick call's answer,
    // posted a few microseconds from now, is sent sooner from here, where waiting for it is on
    // (waiting.h).
    if (awaitPostHere(postsBefore)) {
      runPosted(w);
    } else {
      awaitPostAfter(postsBefore);
    }
  }
}

// Handles what has been queued, unless an outer call is already doing so (a posted function run
// by a handler may iterate the main loop, which may deliver the page's next texts).
void handlePageTexts(WindowState* w) {
  if (w->handlingPageTexts) return;
  w->handlingPageTexts = true;
  const std::uint64_t tasksBefore = TasksSubmittedHere();
  std::size_t sinceSent = 0;
  while (!w->pageTexts.empty() && w->onText) {
    PageText text = std::move(w->pageTexts.front());
    w->pageTexts.pop_front();
    handlePageText(w, text.get(), tasksBefore);
    // A page's burst comes in thousands of texts at once: the answers in hand go out every so
    // often, for the page to settle while the later texts' calls are being made.
    if (++sinceSent == kTextsBetweenAnswers && !w->pageTexts.empty()) {
      sinceSent = 0;
      runPosted(w);
    }
  }
  w->handlingPageTexts = false;
}

PageText textOf(JSCValue* value) { return PageText(jsc_value_to_string_as_bytes(value)); }

void onText(JSCValue* value, gpointer data) {
  auto* w = static_cast<WindowState*>(data);
  if (!w->onText || !admitMessage(w)) return;
  queuePageText(w, textOf(value));
}

// The texts the page posted in one turn, in order, with NUL between them: each is handled as if
// it had come alone. Each is a view into the one text that crossed, not a copy.
void onBatch(JSCValue* value, gpointer data) {
  auto* w = static_cast<WindowState*>(data);
  if (!w->onText || !admitMessage(w)) return;
  const PageText joined = textOf(value);
  if (!joined) return;
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(joined.get(), &size));
  const std::string_view all(bytes, size);
  for (std::size_t start = 0;;) {
    const std::size_t nul = all.find('\0', start);
    const std::size_t stop = nul == std::string_view::npos ? all.size() : nul;
    w->pageTexts.emplace_back(g_bytes_new_from_bytes(joined.get(), start, stop - start));
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  handlePageTexts(w);
}

}  // namespace

void queuePageText(WindowState* w, PageText text) {
  w->pageTexts.push_back(std::move(text));
  handlePageTexts(w);
}

void receivePageTexts(WindowState* w, WebKitUserContentManager* manager) {
  toolkit::ReceiveMessages(manager, "external", kChannelWorld, onText, w);
  toolkit::ReceiveMessages(manager, "externalbatch", kChannelWorld, onBatch, w);
}

}  // namespace quorin::renderer::webview
