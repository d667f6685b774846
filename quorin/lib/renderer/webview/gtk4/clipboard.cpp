// The clipboard on GTK 4: the display's GdkClipboard, read asynchronously; the answer comes
// through the main loop.

#include <memory>
#include <utility>

#include "quorin/lib/renderer/webview/clipboard.h"
#include "quorin/lib/renderer/webview/engine.h"

namespace quorin::renderer::webview {
namespace {

GdkClipboard* selection() { return gdk_display_get_clipboard(gdk_display_get_default()); }

// Whether what the clipboard offers can be read as text at all: asked for text, GDK hands over
// the bytes of an image as well.
bool holdsText(GdkClipboard* clipboard) {
  GdkContentFormats* readable = gdk_content_formats_union_deserialize_gtypes(
      gdk_content_formats_ref(gdk_clipboard_get_formats(clipboard)));
  const bool text = gdk_content_formats_contain_gtype(readable, G_TYPE_STRING);
  gdk_content_formats_unref(readable);
  return text;
}

bool empty(GdkClipboard* clipboard) {
  GdkContentFormats* formats = gdk_clipboard_get_formats(clipboard);
  gsize mimeTypes = 0, types = 0;
  gdk_content_formats_get_mime_types(formats, &mimeTypes);
  gdk_content_formats_get_gtypes(formats, &types);
  return mimeTypes == 0 && types == 0;
}

void onText(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ClipboardRead> done(static_cast<ClipboardRead*>(data));
  GError* error = nullptr;
  char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, &error);
  if (text) {
    std::string copy(text);
    g_free(text);
    (*done)(std::move(copy));
    return;
  }
  std::string why = error ? error->message : "no text";
  g_clear_error(&error);
  (*done)(std::unexpected(Error("the clipboard holds no text: " + why)));
}

}  // namespace

void SetClipboardText(const std::string& text) {
  gdk_clipboard_set_text(selection(), text.c_str());
}

void ReadClipboardText(ClipboardRead done) {
  GdkClipboard* clipboard = selection();
  if (empty(clipboard)) {
    done(std::string());
    return;
  }
  if (!holdsText(clipboard)) {
    done(std::unexpected(Error("the clipboard holds no text")));
    return;
  }
  gdk_clipboard_read_text_async(clipboard, nullptr, onText, new ClipboardRead(std::move(done)));
}

}  // namespace quorin::renderer::webview
