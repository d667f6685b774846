#pragma once
// The state of one window, shared by the window's own files (the window, its page texts, its
// page's life and scripts, the policy, the toolkit's part). Main thread only, except where a field
// says otherwise.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/lib/renderer/webview/engine.h"
#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/page_policy.h"
#include "quorin/lib/renderer/webview/webview.h"

namespace quorin::renderer::webview {

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
// A text the page posted, as the engine gave it (UTF-8, NULs kept).
using PageText = std::unique_ptr<GBytes, BytesUnref>;

// A script, or a stylesheet, for the page; `done` (if any) runs once it has run or never will.
struct PageScript {
  std::string text;
  bool stylesheet = false;
  std::function<void()> done;
};

struct WindowState {
  // Every text the page posts, whole; set once, before the page loads.
  std::function<void(std::string_view text)> onText;
  // Null once the toolkit has destroyed the window; every operation then does nothing.
  GtkWidget* topWindow = nullptr;
  GtkWidget* webView = nullptr;
  // Posted work (main_thread.h); any thread.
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
  std::vector<gpointer> openDialogs;  // the toolkit's, shown and not answered yet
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
  // Checks the oldest evaluation when it has been in the engine too long: one source for the
  // window's life, armed (a ready time) only while evaluations are in the engine. Null until the
  // first evaluation.
  GSource* stuckWatch = nullptr;
  // The page policy (web_view_policy.h): what the window loaded, what counts as its own page, the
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
  // blocking dialog run by posted work), which may deliver the page's next messages: they wait
  // here, behind the rest of the batch being handled, so that the dispatcher sees every text in
  // order.
  std::deque<PageText> pageTexts;
  bool handlingPageTexts = false;
  // The box above the page's view holding the menu bar, if any (toolkit's).
  GtkWidget* content = nullptr;
  GtkWidget* menuBar = nullptr;
  gpointer menuShortcuts = nullptr;  // the toolkit's accelerators of the menu bar
  std::function<void(const std::string& id, std::optional<bool> checked)> onMenuItem;
  std::function<void(std::vector<std::string> paths)> onFilesDropped;
};


// Main thread: hands a text of the page to the callback after those already in hand, in order
// (see pageTexts), with the answers it starts (page_texts.cpp).
void queuePageText(WindowState* w, PageText text);
// Main thread: the page's channel handlers on the content manager (page_texts.cpp).
void receivePageTexts(WindowState* w, WebKitUserContentManager* manager);

// Main thread: starts the script once the application's page has loaded, after those given
// before; never waits. The engine runs scripts in the order they were started (evaluation.cpp).
void evaluate(WindowState* w, PageScript script);
// Main thread: the scripts waiting for the page start (it has loaded), or are dropped (another
// document came; their `done` runs).
void startHeldScripts(WindowState* w);
void dropHeldScripts(WindowState* w);

// Main thread: shows a file chooser or a message box, modal over the window, and returns at once;
// `done` gets the chosen path ("" when cancelled, and for message boxes) once the user has
// answered, or endDialogs ended it (dialogs.cpp).
void showDialog(WindowState* w, int type, int flags, const std::string& title,
                const std::string& argument, const std::string& filter,
                std::function<void(std::string)> done);
// Main thread: ends the window's open dialogs, as if cancelled.
void endDialogs(WindowState* w);

// Main thread: follows the page's life on the web view (page_life.cpp).
void connectPageLife(WindowState* w);
// Main thread: an evaluation was handed to the engine, or has finished (of that generation).
void evaluationStarted(WindowState* w);
void evaluationFinished(WindowState* w, std::uint64_t generation);
// Main thread: stops watching the page, before the web view goes.
void stopPageLife(WindowState* w);

}  // namespace quorin::renderer::webview
