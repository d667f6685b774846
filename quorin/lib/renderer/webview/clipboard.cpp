// The main thread's own wait for the clipboard: the answer comes through the main loop, so the
// loop goes on here until it does.

#include "quorin/lib/renderer/webview/clipboard.h"

#include <memory>
#include <utility>

#include "quorin/lib/renderer/webview/engine.h"

namespace quorin::renderer::webview {

std::expected<std::string, Error> ReadClipboardTextHere(std::chrono::milliseconds limit) {
  struct Answer {
    bool done = false;
    std::expected<std::string, Error> text;
  };
  auto answer = std::make_shared<Answer>();
  ReadClipboardText([answer](std::expected<std::string, Error> text) {
    answer->text = std::move(text);
    answer->done = true;
  });
  const gint64 deadline =
      g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  // A timeout source wakes the iteration when nothing else happens before the deadline.
  guint timer = g_timeout_add(
      static_cast<guint>(limit.count()), [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
  while (!answer->done && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, TRUE);
  // The timer may have fired already, and removing a fired one is an error: look it up first.
  if (GSource* source = g_main_context_find_source_by_id(nullptr, timer)) g_source_destroy(source);
  if (!answer->done) return std::unexpected(Error("the clipboard's owner did not answer"));
  return std::move(answer->text);
}

}  // namespace quorin::renderer::webview
