#pragma once
// The record behind a window handle. Seen only by the native layer's files.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/native.h"
#include "quorin/lib/renderer/webview/page_policy.h"

namespace quorin::renderer::webview {

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
// A text the page posted, as the engine gave it (UTF-8, NULs kept).
using PageText = std::unique_ptr<GBytes, BytesUnref>;

struct NativeWindow {
  std::string pageAddress;
  std::string title;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t resizable = 0;
  std::int32_t developerTools = 0;
  void (*messageHandler)(NativeWindow* record, std::string_view text) = nullptr;
  // Null once the toolkit has destroyed the window; every operation then does nothing.
  GtkWidget* topWindow = nullptr;
  GtkWidget* scroller = nullptr;
  GtkWidget* webView = nullptr;
  GAsyncQueue* workQueue = nullptr;
  // Page messages the main thread is handling (nested in waits, one inside another). Lowered and
  // read under the work queue's lock, which orders a post against the handler's last look at the
  // queue; atomic so that the memory model's checkers, which do not see that lock, see it too.
  std::atomic<std::int32_t> messagesInHand = 0;
  // Main thread only.
  // The application's page has finished loading, and no other document has come since: scripts
  // start at once. Otherwise they wait in heldScripts, and a new document drops them.
  std::int32_t pageLoaded = 0;
  std::deque<PageScript> heldScripts;
  std::int32_t exitRequested = 0;
  std::vector<GtkWidget*> openDialogs;  // running, innermost last
  std::int32_t minWidth = -1, minHeight = -1, maxWidth = -1, maxHeight = -1;
  // The page's life (page_life.cpp).
  std::function<void(const PageEvent&)> onPage;
  bool pageStartedOnce = false;
  // Why the next document of the application's page replaces the last; empty: the page itself
  // loaded it again.
  std::string restartReason;
  std::deque<std::int64_t> webProcessEnds;  // monotonic microseconds, the last minute's
  int restartUnresponsiveAfterMs = 0;
  guint unresponsiveTimer = 0;
  bool endingUnresponsive = false;
  // Whether the page answers: the engine's report (input it could not deliver) and our own
  // (a script of ours that has not finished for a while); reported is what the window last said.
  bool engineResponsive = true;
  bool scriptStuck = false;
  bool reportedResponsive = true;
  // Evaluations in the engine of the current web process, oldest first; frontSince is when the
  // oldest became the oldest (monotonic microseconds).
  std::uint64_t evaluationGeneration = 0;
  std::size_t evaluationsInEngine = 0;
  std::int64_t frontSince = 0;
  guint stuckTimer = 0;
  // The page policy (native_policy.h): what the window loaded, what counts as its own page, the
  // check of page messages, and where its log lines go (refused: warning, else info; any
  // thread).
  std::string loadedAddress;
  PagePolicy policy;
  MessageGate gate;
  bool showsOwnPage = false;
  std::function<void(bool refused, const std::string& line)> notice;
  // Page texts not handled yet, in the order posted. Handling one may iterate the main loop (a
  // waited-for evaluation), which may deliver the page's next messages: they wait here, behind
  // the rest of the batch being handled, so that the dispatcher sees every text in order. Main
  // thread only.
  std::deque<PageText> pageTexts;
  bool handlingPageTexts = false;
};


// One posted function on its way to the main thread; the main thread deletes it after running.
// `published` repeats, in terms the C++ memory model (and its checkers) can see, the hand-over that
// the queue's own lock already orders.
struct WorkItem {
  void (*handler)(NativeWindow* record, std::uintptr_t token);
  NativeWindow* nativeWindow;
  std::uintptr_t token;
  std::atomic<bool> published = false;
};

// Main thread: hands a text of the page to the dispatcher after those already in hand, in order
// (see pageTexts), with the answers it starts.
void queuePageText(NativeWindow* w, PageText text);

// Main thread: the scripts waiting for the page start (it has loaded), or are dropped (another
// document came; their `done` runs).
void startHeldScripts(NativeWindow* w);
void dropHeldScripts(NativeWindow* w);

// Main thread: follows the page's life on the web view (page_life.cpp).
void connectPageLife(NativeWindow* w);
// Main thread: an evaluation was handed to the engine, or has finished (of that generation).
void evaluationStarted(NativeWindow* w);
void evaluationFinished(NativeWindow* w, std::uint64_t generation);
// Main thread: stops watching the page, before the web view goes.
void stopPageLife(NativeWindow* w);

}  // namespace quorin::renderer::webview
