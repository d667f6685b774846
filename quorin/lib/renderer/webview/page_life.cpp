// The page's life in the window: each new document of the application's page gets the whole
// start again, the end of the engine's web process loads the page again (three ends within a
// minute give up), and a page that stops answering is reported and, if the application asks,
// ended after a while.

#include <glib.h>

#include <utility>

#include "quorin/lib/renderer/webview/native_window.h"

namespace quorin::renderer::webview {
namespace {

constexpr std::int64_t kEndsWindowUs = 60 * G_USEC_PER_SEC;
constexpr std::size_t kEndsBeforeGivingUp = 3;

void tellPage(NativeWindow* w, PageEvent event) {
  if (w->onPage) w->onPage(event);
}

// Runs after the policy's handler of the same signal (connected first), which has decided
// whether the document is the application's page.
void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<NativeWindow*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    // The document the held scripts were meant for is gone; none may run in another. Before the
    // first, they wait for it.
    w->pageLoaded = 0;
    if (w->pageStartedOnce) dropHeldScripts(w);
    if (!w->showsOwnPage) {
      if (w->pageStartedOnce && w->restartReason.empty()) w->restartReason = "replaced";
      return;
    }
    PageEvent started{PageEvent::Kind::Started, !w->pageStartedOnce,
                      w->restartReason.empty() ? "reloaded" : w->restartReason};
    if (started.first) started.reason.clear();
    w->pageStartedOnce = true;
    w->restartReason.clear();
    tellPage(w, std::move(started));
  } else if (event == WEBKIT_LOAD_FINISHED && w->showsOwnPage) {
    w->pageLoaded = 1;
    startHeldScripts(w);
  }
}

const char* reasonOf(NativeWindow* w, WebKitWebProcessTerminationReason reason) {
  if (w->endingUnresponsive) return "unresponsive";
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "memory-limit";
    default: return "terminated";
  }
}

void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason why,
                            gpointer data) {
  auto* w = static_cast<NativeWindow*>(data);
  const std::string reason = reasonOf(w, why);
  w->endingUnresponsive = false;
  if (w->unresponsiveTimer) {
    g_source_remove(w->unresponsiveTimer);
    w->unresponsiveTimer = 0;
  }
  w->pageLoaded = 0;
  dropHeldScripts(w);
  const std::int64_t now = g_get_monotonic_time();
  w->webProcessEnds.push_back(now);
  while (now - w->webProcessEnds.front() > kEndsWindowUs) w->webProcessEnds.pop_front();
  if (w->webProcessEnds.size() >= kEndsBeforeGivingUp) {
    tellPage(w, {PageEvent::Kind::GaveUp, false, reason});
    return;
  }
  tellPage(w, {PageEvent::Kind::Ended, false, reason});
  w->restartReason = reason;
  webkit_web_view_load_uri(view, w->loadedAddress.c_str());
}

gboolean onUnresponsiveTooLong(gpointer data) {
  auto* w = static_cast<NativeWindow*>(data);
  w->unresponsiveTimer = 0;
  if (w->webView && !webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(w->webView))) {
    w->endingUnresponsive = true;
    webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(w->webView));
  }
  return G_SOURCE_REMOVE;
}

void onResponsiveness(GObject* view, GParamSpec*, gpointer data) {
  auto* w = static_cast<NativeWindow*>(data);
  const bool responsive = webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(view));
  tellPage(w, {responsive ? PageEvent::Kind::Responsive : PageEvent::Kind::Unresponsive, false, ""});
  if (responsive && w->unresponsiveTimer) {
    g_source_remove(w->unresponsiveTimer);
    w->unresponsiveTimer = 0;
  } else if (!responsive && !w->unresponsiveTimer && w->restartUnresponsiveAfterMs > 0) {
    w->unresponsiveTimer = g_timeout_add(static_cast<guint>(w->restartUnresponsiveAfterMs),
                                         onUnresponsiveTooLong, w);
  }
}

}  // namespace

void connectPageLife(NativeWindow* w) {
  g_signal_connect_data(w->webView, "load-changed", G_CALLBACK(onLoadChanged), w, nullptr,
                        GConnectFlags(0));
  g_signal_connect_data(w->webView, "web-process-terminated", G_CALLBACK(onWebProcessTerminated),
                        w, nullptr, GConnectFlags(0));
  g_signal_connect_data(w->webView, "notify::is-web-process-responsive",
                        G_CALLBACK(onResponsiveness), w, nullptr, GConnectFlags(0));
}

}  // namespace quorin::renderer::webview
