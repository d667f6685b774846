// The page's life in the window: each new document of the application's page gets the whole
// start again, the end of the engine's web process loads the page again (three ends within a
// minute give up), and a page that stops answering is reported and, if the application asks,
// ended after a while.

#include <glib.h>

#include <algorithm>
#include <utility>

#include "quorin/lib/renderer/webview/window_state.h"

namespace quorin::renderer::webview {
namespace {

constexpr std::int64_t kEndsWindowUs = 60 * G_USEC_PER_SEC;
constexpr std::size_t kEndsBeforeGivingUp = 3;
// A script of ours that has not finished after this long means a page stuck in a script of its
// own: the engine, which waits as long before it reports a page that does not take input, only
// looks when there is input.
constexpr std::int64_t kStuckAfterUs = 3 * G_USEC_PER_SEC;

void forgetEvaluations(WindowState* w);
void cancel(guint& source);
void disarmStuckWatch(WindowState* w);

void tellPage(WindowState* w, PageEvent event) {
  if (w->onPage) w->onPage(event);
}

// Runs after the policy's handler of the same signal (connected first), which has decided
// whether the document is the application's page.
void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<WindowState*>(data);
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

const char* reasonOf(WindowState* w, WebKitWebProcessTerminationReason reason) {
  if (w->endingUnresponsive) return "unresponsive";
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "memory-limit";
    default: return "terminated";
  }
}

void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason why,
                            gpointer data) {
  auto* w = static_cast<WindowState*>(data);
  const std::string reason = reasonOf(w, why);
  w->endingUnresponsive = false;
  forgetEvaluations(w);
  w->pageLoaded = 0;
  // Ended on the way out (a stuck page, by the window's Loop): nothing to start again.
  if (w->exitRequested) return;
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
  auto* w = static_cast<WindowState*>(data);
  w->unresponsiveTimer = 0;
  if (w->webView && !w->reportedResponsive) {
    w->endingUnresponsive = true;
    webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(w->webView));
  }
  return G_SOURCE_REMOVE;
}

void cancel(guint& source) {
  if (source) g_source_remove(source);
  source = 0;
}

// Tells a change of the page's responsiveness, and keeps the restart timer in step with it.
void updateResponsiveness(WindowState* w) {
  const bool responsive = w->engineResponsive && !w->scriptStuck;
  if (responsive == w->reportedResponsive) return;
  w->reportedResponsive = responsive;
  tellPage(w,
           {responsive ? PageEvent::Kind::Responsive : PageEvent::Kind::Unresponsive, false, ""});
  if (responsive) {
    cancel(w->unresponsiveTimer);
  } else if (!w->unresponsiveTimer && w->restartUnresponsiveAfterMs > 0) {
    w->unresponsiveTimer =
        g_timeout_add(static_cast<guint>(w->restartUnresponsiveAfterMs), onUnresponsiveTooLong, w);
  }
}

void onResponsiveness(GObject* view, GParamSpec*, gpointer data) {
  auto* w = static_cast<WindowState*>(data);
  w->engineResponsive = webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(view));
  updateResponsiveness(w);
}

void onStuckCheck(WindowState* w);

// The source and the window it watches.
struct StuckWatch {
  GSource source;
  WindowState* w;
};

gboolean dispatchStuckWatch(GSource* source, GSourceFunc, gpointer) {
  g_source_set_ready_time(source, -1);  // asleep until armed again
  onStuckCheck(reinterpret_cast<StuckWatch*>(source)->w);
  return G_SOURCE_CONTINUE;
}

GSourceFuncs stuckWatchFuncs = {nullptr, nullptr, dispatchStuckWatch, nullptr, nullptr, nullptr};

void disarmStuckWatch(WindowState* w) {
  if (w->stuckWatch) g_source_set_ready_time(w->stuckWatch, -1);
}

// Watches the oldest evaluation, while there is one and it is not known to be stuck. Moving the
// watch's ready time costs no allocation and no system call: it happens for every evaluation.
void watchOldest(WindowState* w) {
  if (w->scriptStuck || w->evaluationsInEngine == 0) {
    disarmStuckWatch(w);
    return;
  }
  if (!w->stuckWatch) {
    w->stuckWatch = g_source_new(&stuckWatchFuncs, sizeof(StuckWatch));
    reinterpret_cast<StuckWatch*>(w->stuckWatch)->w = w;
    g_source_attach(w->stuckWatch, nullptr);
  }
  g_source_set_ready_time(w->stuckWatch, w->frontSince + kStuckAfterUs);
}

void onStuckCheck(WindowState* w) {
  if (w->evaluationsInEngine > 0 && g_get_monotonic_time() - w->frontSince >= kStuckAfterUs) {
    w->scriptStuck = true;
    disarmStuckWatch(w);
    updateResponsiveness(w);
  } else {
    watchOldest(w);
  }
}

// A new web process: nothing of the old one is in the engine any more, and the new page is
// presumed to answer (the restart itself says what became of the old one).
void forgetEvaluations(WindowState* w) {
  ++w->evaluationGeneration;
  w->evaluationsInEngine = 0;
  disarmStuckWatch(w);
  cancel(w->unresponsiveTimer);
  w->scriptStuck = false;
  w->engineResponsive = true;
  w->reportedResponsive = true;
}

}  // namespace

void evaluationStarted(WindowState* w) {
  if (w->evaluationsInEngine++ == 0) w->frontSince = g_get_monotonic_time();
  watchOldest(w);
}

void evaluationFinished(WindowState* w, std::uint64_t generation) {
  if (generation != w->evaluationGeneration || w->evaluationsInEngine == 0) return;
  --w->evaluationsInEngine;
  w->frontSince = g_get_monotonic_time();
  if (w->scriptStuck) {
    w->scriptStuck = false;
    updateResponsiveness(w);
  }
  watchOldest(w);
}

void stopPageLife(WindowState* w) {
  if (w->stuckWatch) {
    g_source_destroy(w->stuckWatch);
    g_source_unref(w->stuckWatch);
    w->stuckWatch = nullptr;
  }
  cancel(w->unresponsiveTimer);
  w->onPage = nullptr;
}

void connectPageLife(WindowState* w) {
  g_signal_connect_data(w->webView, "load-changed", G_CALLBACK(onLoadChanged), w, nullptr,
                        GConnectFlags(0));
  g_signal_connect_data(w->webView, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), w,
                        nullptr, GConnectFlags(0));
  g_signal_connect_data(w->webView, "notify::is-web-process-responsive",
                        G_CALLBACK(onResponsiveness), w, nullptr, GConnectFlags(0));
}

}  // namespace quorin::renderer::webview
