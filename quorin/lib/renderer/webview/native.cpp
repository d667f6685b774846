// The native layer: window creation, signal handlers, the main loop, the simple window operations,
// size limits and the hand-over of posted work to the main thread.

#include "quorin/lib/renderer/webview/native.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "quorin/lib/core/task.h"
#include "quorin/lib/renderer/webview/answer_wait.h"
#include "quorin/lib/renderer/webview/automation.h"
#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/native_policy.h"
#include "quorin/lib/renderer/webview/native_window.h"
#include "quorin/lib/renderer/webview/registry.h"

namespace quorin::renderer::webview {
namespace {

constexpr const char* kBuiltInPage =
    "data:text/html,%3C%21DOCTYPE%20html%3E%0A%3Chtml%20lang=%22en%22%3E%0A%3Chead%3E%3Cmeta%20"
    "charset=%22utf-8%22%3E%3Cmeta%20http-equiv=%22IE=edge%22%20content=%22IE=edge%22%3E%3C%2F"
    "head%3E%0A%3Cbody%3E%3Cdiv%20id=%22app%22%3E%3C%2Fdiv%3E%3Cscript%20type=%22text%2F"
    "javascript%22%3E%3C%2Fscript%3E%3C%2Fbody%3E%0A%3C%2Fhtml%3E";

// Records live until the process ends (idle sources and late posts may still name them); keeping
// them here keeps them reachable.
void keepForever(NativeWindow* w) {
  static std::mutex mu;
  static auto* records = new std::vector<NativeWindow*>;
  std::lock_guard lock(mu);
  records->push_back(w);
}

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
  return TRUE;  // no menu without developer tools
}

void onDestroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<NativeWindow*>(data);
  w->exitRequested = 1;
  w->topWindow = w->scroller = w->webView = nullptr;
}

void handleMessage(NativeWindow* w, std::string_view text) { deliverExternalMessage(w, text); }

void handleWork(NativeWindow*, std::uintptr_t token) { runDispatched(token); }

gboolean drainWorkQueue(gpointer data) {
  auto* w = static_cast<NativeWindow*>(data);
  while (auto* item = static_cast<WorkItem*>(g_async_queue_try_pop(w->workQueue))) {
    (void)item->published.load(std::memory_order_acquire);
    item->handler(item->nativeWindow, item->token);
    delete item;
  }
  return FALSE;  // the next post into an empty queue adds a new source
}

// One text of the page, handed to the dispatcher and followed by the answers it started (or, for
// the last of several in hand, those the texts since `tasksBefore` started).
void handlePageText(NativeWindow* w, GBytes* bytes, std::uint64_t tasksBefore) {
  // As bytes rather than a C string: a page's text may hold NULs, and it arrives whole.
  gsize size = 0;
  const void* text = bytes ? g_bytes_get_data(bytes, &size) : nullptr;
  // Without the lock: a post that comes too early to see this adds an idle source, as before.
  w->messagesInHand.fetch_add(1, std::memory_order_relaxed);
  w->messageHandler(w, text ? std::string_view(static_cast<const char*>(text), size) : std::string_view());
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
    drainWorkQueue(w);
  } else if (TasksSubmittedHere() != tasksBefore) {
    // Its answer, most likely, is on its way. Once this handler returns, the engine's own work
    // keeps the main thread for 30-40 us before the loop polls again; a quick call's answer,
    // posted a few microseconds from now, is sent sooner from here.
    if (awaitPostHere(postsBefore, kAnswerPatienceHere)) {
      drainWorkQueue(w);
    } else {
      awaitPostAfter(postsBefore);
    }
  }
}

// Handles what has been queued, unless an outer call is already doing so.
void handlePageTexts(NativeWindow* w) {
  if (w->handlingPageTexts) return;
  w->handlingPageTexts = true;
  const std::uint64_t tasksBefore = TasksSubmittedHere();
  while (!w->pageTexts.empty() && w->messageHandler) {
    PageText text = std::move(w->pageTexts.front());
    w->pageTexts.pop_front();
    handlePageText(w, text.get(), tasksBefore);
  }
  w->handlingPageTexts = false;
}

}  // namespace

void queuePageText(NativeWindow* w, PageText text) {
  w->pageTexts.push_back(std::move(text));
  handlePageTexts(w);
}

namespace {

PageText textOf(WebKitJavascriptResult* result) {
  return PageText(jsc_value_to_string_as_bytes(webkit_javascript_result_get_js_value(result)));
}

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* w = static_cast<NativeWindow*>(data);
  if (!w->messageHandler || !admitMessage(w)) return;
  queuePageText(w, textOf(result));
}

// The texts the page posted in one turn, in order, with NUL between them: each is handled as if
// it had come alone. Each is a view into the one text that crossed, not a copy.
void onBatchMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* w = static_cast<NativeWindow*>(data);
  if (!w->messageHandler || !admitMessage(w)) return;
  const PageText joined = textOf(result);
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

template <typename F>
void connect(gpointer instance, const char* signal, F handler, NativeWindow* w) {
  g_signal_connect_data(instance, signal, G_CALLBACK(handler), w, nullptr, GConnectFlags(0));
}

void applyGeometry(NativeWindow* w, GdkWindowHints mask) {
  if (!w->topWindow) return;
  GdkGeometry hints{};
  hints.min_width = w->minWidth;
  hints.min_height = w->minHeight;
  hints.max_width = w->maxWidth;
  hints.max_height = w->maxHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(w->topWindow), w->topWindow, &hints, mask);
}

}  // namespace

NativeWindow* nativeCreate(const NativeSettings& settings) {
  auto* w = new NativeWindow;
  w->pageAddress = settings.address;
  w->title = settings.title;
  w->width = settings.width;
  w->height = settings.height;
  w->resizable = settings.resizable ? 1 : 0;
  w->developerTools = settings.developerTools ? 1 : 0;
  w->messageHandler = handleMessage;
  w->notice = settings.notice;
  w->onPage = settings.onPage;
  w->restartUnresponsiveAfterMs = settings.restartUnresponsiveAfterMs;
  if (!gtk_init_check(nullptr, nullptr)) {
    delete w;
    return nullptr;
  }
  keepForever(w);
  installAnswerWait();
  w->workQueue = g_async_queue_new();

  w->topWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* top = GTK_WINDOW(w->topWindow);
  gtk_window_set_title(top, w->title.c_str());
  if (w->resizable) {
    gtk_window_set_default_size(top, w->width, w->height);
  } else {
    gtk_widget_set_size_request(w->topWindow, w->width, w->height);
  }
  gtk_window_set_resizable(top, w->resizable != 0);
  gtk_window_set_position(top, GTK_WIN_POS_CENTER);

  w->scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(w->topWindow), w->scroller);

  const char* address = w->pageAddress.empty() ? kBuiltInPage : w->pageAddress.c_str();
  GObjectRef<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  installChannel(w, manager.get(), address, settings.allowedOrigins);
  connect(manager.get(), "script-message-received::external", onScriptMessage, w);
  connect(manager.get(), "script-message-received::externalbatch", onBatchMessage, w);
  w->webView = createWebView(manager.get(), settings.automation);
  WebKitWebView* view = WEBKIT_WEB_VIEW(w->webView);
  connectPolicy(w);
  connectPageLife(w);  // after the policy, whose load handler tells whether a page is the own
  webkit_web_view_load_uri(view, address);
  gtk_container_add(GTK_CONTAINER(w->scroller), w->webView);

  if (w->developerTools) {
    WebKitSettings* s = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_write_console_messages_to_stdout(s, TRUE);
    webkit_settings_set_enable_developer_extras(s, TRUE);
    webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  } else {
    connect(w->webView, "context-menu", onContextMenu, w);
  }
  gtk_widget_show_all(w->topWindow);
  connect(w->topWindow, "destroy", onDestroy, w);
  return w;
}

std::vector<std::uintptr_t> nativeDestroy(NativeWindow* w) {
  stopPageLife(w);
  dropHeldScripts(w);
  if (w->topWindow) gtk_widget_destroy(w->topWindow);
  std::vector<std::uintptr_t> dropped;
  while (auto* item = static_cast<WorkItem*>(g_async_queue_try_pop(w->workQueue))) {
    (void)item->published.load(std::memory_order_acquire);
    dropped.push_back(item->token);
    delete item;
  }
  return dropped;
}

bool nativeLoop(NativeWindow* w, bool blocking) {
  gtk_main_iteration_do(blocking ? TRUE : FALSE);
  if (w->exitRequested == 0) return true;
  // A page stuck in a script would keep its process running after ours has ended.
  if (w->webView && !w->reportedResponsive) {
    webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(w->webView));
  }
  return false;
}

void nativeTerminate(NativeWindow* w) {
  w->exitRequested = 1;
  // A dialog's loop runs inside the main loop's iteration: the loop can end only once it has.
  for (GtkWidget* dialog : std::vector<GtkWidget*>(w->openDialogs)) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  }
}

void nativeSetTitle(NativeWindow* w, const char* title) {
  if (w->topWindow) gtk_window_set_title(GTK_WINDOW(w->topWindow), title);
}

void nativeSetColor(NativeWindow* w, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                    std::uint8_t a) {
  if (!w->webView) return;
  GdkRGBA colour{r / 255.0, g / 255.0, b / 255.0, a / 255.0};
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(w->webView), &colour);
}

void nativeFocus(NativeWindow* w) {
  if (w->topWindow) gtk_window_present(GTK_WINDOW(w->topWindow));
}

void nativeSetFullscreen(NativeWindow* w, bool on) {
  if (!w->topWindow) return;
  if (on) {
    gtk_window_fullscreen(GTK_WINDOW(w->topWindow));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(w->topWindow));
  }
}

// Only the width tells whether the other limit is set.
void nativeSetMinSize(NativeWindow* w, std::int32_t width, std::int32_t height) {
  w->minWidth = width;
  w->minHeight = height;
  int mask = GDK_HINT_MIN_SIZE;
  if (w->maxWidth != -1) mask |= GDK_HINT_MAX_SIZE;
  applyGeometry(w, GdkWindowHints(mask));
}

void nativeSetMaxSize(NativeWindow* w, std::int32_t width, std::int32_t height) {
  w->maxWidth = width;
  w->maxHeight = height;
  int mask = GDK_HINT_MAX_SIZE;
  if (w->minWidth != -1) mask |= GDK_HINT_MIN_SIZE;
  applyGeometry(w, GdkWindowHints(mask));
}

void nativeDispatch(NativeWindow* w, std::uintptr_t token) {
  auto* item = new WorkItem{handleWork, w, token};
  item->published.store(true, std::memory_order_release);
  g_async_queue_lock(w->workQueue);
  g_async_queue_push_unlocked(w->workQueue, item);
  // One idle source per burst: only the post that finds the queue empty adds one, and none while
  // the main thread handles a page message, which it ends by emptying the queue.
  if (g_async_queue_length_unlocked(w->workQueue) == 1 &&
      w->messagesInHand.load(std::memory_order_relaxed) == 0) {
    gdk_threads_add_idle(drainWorkQueue, w);
  }
  g_async_queue_unlock(w->workQueue);
  // Counted last: a main thread that waits awake for it goes on to poll, which must find the
  // context already woken by the idle source.
  countPost();
}

}  // namespace quorin::renderer::webview
