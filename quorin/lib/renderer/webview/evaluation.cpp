// Script evaluation and stylesheet injection. Nothing here waits: a script goes to the engine
// and its `done` runs when the engine reports it finished.

#include <string>
#include <utility>

#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/window_state.h"
#include "quorin/lib/renderer/webview/style_text.h"

namespace quorin::renderer::webview {
namespace {

// The script's value and any script error are dropped; only completion matters. Also called
// when the engine gives up on it (the web process ended, the view is gone).
struct Evaluation {
  WindowState* w;
  std::uint64_t generation;
  std::function<void()> done;
};

void onEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
  GError* error = nullptr;
  GObjectRef<JSCValue> value(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
  if (error) g_error_free(error);
  evaluationFinished(evaluation->w, evaluation->generation);
  if (evaluation->done) evaluation->done();
}

void start(WindowState* w, PageScript script) {
  evaluationStarted(w);
  auto* done = new Evaluation{w, w->evaluationGeneration, std::move(script.done)};
  // The default stylesheet is half a megabyte: its script is built only once the page can take
  // it, and gone as soon as the engine holds its own copy.
  const std::string text =
      script.stylesheet ? styleScript(script.text.c_str()) : std::move(script.text);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(w->webView), text.data(),
                                      static_cast<gssize>(text.size()), nullptr, nullptr, nullptr,
                                      onEvaluated, done);
}

}  // namespace

void evaluate(WindowState* w, PageScript script) {
  if (!w->webView) {
    if (script.done) script.done();
    return;
  }
  if (!w->pageLoaded) {
    w->heldScripts.push_back(std::move(script));
    return;
  }
  start(w, std::move(script));
}

void startHeldScripts(WindowState* w) {
  while (w->pageLoaded && w->webView && !w->heldScripts.empty()) {
    PageScript script = std::move(w->heldScripts.front());
    w->heldScripts.pop_front();
    start(w, std::move(script));
  }
}

void dropHeldScripts(WindowState* w) {
  // A script's `done` lets its queue hand over the next scripts of the same document, which are
  // held in turn: those go too, so that none of them runs in the next document.
  while (!w->heldScripts.empty()) {
    std::deque<PageScript> dropped;
    dropped.swap(w->heldScripts);
    for (auto& script : dropped) {
      if (script.done) script.done();
    }
  }
}

}  // namespace quorin::renderer::webview
