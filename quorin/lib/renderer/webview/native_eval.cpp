// Script evaluation with a wait for completion, and stylesheet injection.

#include <string>

#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/native.h"
#include "quorin/lib/renderer/webview/native_window.h"
#include "quorin/lib/renderer/webview/style_text.h"

namespace quorin::renderer::webview {
namespace {

// The script's value and any script error are dropped; only completion matters.
void onEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GObjectRef<JSCValue> value(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
  if (error) g_error_free(error);
  *static_cast<int*>(data) = 0;
}

}  // namespace

int evaluateAndWait(NativeWindow* w, const char* js) {
  while (w->pageLoaded == 0) {
    if (!w->webView) return -1;
    g_main_context_iteration(nullptr, TRUE);
  }
  if (!w->webView) return -1;
  // Each evaluation has its own busy flag: evaluations nested in this wait (run by posted
  // functions) must not end it, nor be ended by it.
  int scriptBusy = 1;
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(w->webView), js, -1, nullptr, nullptr,
                                      nullptr, onEvaluated, &scriptBusy);
  while (scriptBusy == 1) g_main_context_iteration(nullptr, TRUE);
  return 0;
}

int nativeEval(NativeWindow* w, const char* js) { return evaluateAndWait(w, js); }

void nativeInjectCSS(NativeWindow* w, const char* css) {
  evaluateAndWait(w, styleScript(css).c_str());
}

}  // namespace quorin::renderer::webview
