// The clipboard on GTK 3: the CLIPBOARD selection through GtkClipboard.

#include <memory>
#include <utility>

#include "quorin/lib/renderer/webview/clipboard.h"
#include "quorin/lib/renderer/webview/engine.h"

namespace quorin::renderer::webview {
namespace {

GtkClipboard* selection() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

void onTargets(GtkClipboard*, GdkAtom*, gint count, gpointer data) {
  std::unique_ptr<ClipboardRead> done(static_cast<ClipboardRead*>(data));
  // No text, and nothing else either: the clipboard is empty.
  if (count <= 0) {
    (*done)(std::string());
  } else {
    (*done)(std::unexpected(Error("the clipboard holds no text")));
  }
}

void onText(GtkClipboard* clipboard, const gchar* text, gpointer data) {
  if (text) {
    std::unique_ptr<ClipboardRead> done(static_cast<ClipboardRead*>(data));
    (*done)(std::string(text));
    return;
  }
  // GTK gives no text both for an empty clipboard and for one without text: the targets tell.
  gtk_clipboard_request_targets(clipboard, onTargets, data);
}

}  // namespace

void SetClipboardText(const std::string& text) {
  gtk_clipboard_set_text(selection(), text.data(), static_cast<gint>(text.size()));
}

void ReadClipboardText(ClipboardRead done) {
  gtk_clipboard_request_text(selection(), onText, new ClipboardRead(std::move(done)));
}

}  // namespace quorin::renderer::webview
