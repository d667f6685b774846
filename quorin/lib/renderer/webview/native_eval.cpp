// Script evaluation with a wait for completion, and stylesheet injection.

#include <string>

#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/native.h"
#include "quorin/lib/renderer/webview/native_window.h"
#include "quorin/lib/renderer/webview/style_text.h"

namespace quorin::renderer::webview {
namespace {

// The script's value and any script error are dropped; only completion matters.
void finishEvaluation(GObject* source, GAsyncResult* result) {
  GError* error = nullptr;
  GObjectRef<JSCValue> value(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
  if (error) g_error_free(error);
}

void onEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
  finishEvaluation(source, result);
  *static_cast<int*>(data) = 0;
}

void onEvaluatedAhead(GObject* source, GAsyncResult* result, gpointer data) {
  finishEvaluation(source, result);
  --static_cast<NativeWindow*>(data)->evaluationsAhead;
}

// Iterates until the first page load has finished; false when there is no web view any more.
bool waitForPage(NativeWindow* w) {
  while (w->pageLoaded == 0) {
    if (!w->webView) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return w->webView != nullptr;
}

// Each evaluation has its own busy flag: evaluations nested in this wait (run by posted
// functions) must not end it, nor be ended by it. The engine copies the script before this
// returns.
void startEvaluation(NativeWindow* w, const char* js, gssize length, int* scriptBusy) {
  *scriptBusy = 1;
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(w->webView), js, length, nullptr, nullptr,
                                      nullptr, onEvaluated, scriptBusy);
}

void waitForEvaluation(const int* scriptBusy) {
  while (*scriptBusy == 1) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace

int evaluateAndWait(NativeWindow* w, const char* js) {
  if (!waitForPage(w)) return -1;
  int scriptBusy = 1;
  startEvaluation(w, js, -1, &scriptBusy);
  waitForEvaluation(&scriptBusy);
  return 0;
}

int nativeEval(NativeWindow* w, const char* js) { return evaluateAndWait(w, js); }

// Started before the wait, so a script started by work run inside the wait cannot overtake it.
int nativeEvalAhead(NativeWindow* w, const char* js, int ahead) {
  if (!waitForPage(w)) return -1;
  ++w->evaluationsAhead;
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(w->webView), js, -1, nullptr, nullptr,
                                      nullptr, onEvaluatedAhead, w);
  while (w->evaluationsAhead > ahead && w->webView) g_main_context_iteration(nullptr, TRUE);
  return 0;
}

void nativeInjectCSS(NativeWindow* w, const char* css) {
  if (!waitForPage(w)) return;
  int scriptBusy = 1;
  {
    // Half a megabyte for the default stylesheet: built only once the page can take it, and gone
    // as soon as the engine holds its own copy, not kept through the wait.
    const std::string script = styleScript(css);
    startEvaluation(w, script.data(), static_cast<gssize>(script.size()), &scriptBusy);
  }
  waitForEvaluation(&scriptBusy);
}

}  // namespace quorin::renderer::webview
