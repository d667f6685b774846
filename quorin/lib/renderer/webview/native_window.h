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

#include "quorin/lib/renderer/webview/gobject_ref.h"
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
  std::int32_t pageLoaded = 0;
  std::int32_t exitRequested = 0;
  std::int32_t minWidth = -1, minHeight = -1, maxWidth = -1, maxHeight = -1;
  // Evaluations started by nativeEvalAhead whose completion has not arrived yet.
  std::int32_t evaluationsAhead = 0;
  // The page policy (native_policy.h): what the window loaded, what counts as its own page, the
  // check of page messages, and where its log lines go (refused: warning, else info; any
  // thread).
  std::string loadedAddress;
  PagePolicy policy;
  MessageGate gate;
  bool showsOwnPage = false;
  std::function<void(bool refused, const std::string& line)> notice;
  // The user's own input to the web view (page_policy.h), which alone lets an address go to the
  // desktop: recorded by the web view's input signals before the engine gets them. Main thread
  // only.
  UserInput userInput;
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

// Runs the script and iterates the main loop until the engine reports it finished; waits for the
// first page load before starting it. Returns 0, or -1 when there is no web view any more.
int evaluateAndWait(NativeWindow* w, const char* js);

}  // namespace quorin::renderer::webview
