// Dropped files on GTK 4: a drop target for file lists on the window, in the capture phase, so
// that it takes a drop of files before the web view's own drop target (which would open the file
// as a page) sees it. Other drags, and the page's own, reach the web view as before.

#include <string>
#include <vector>

#include "quorin/lib/renderer/webview/toolkit.h"
#include "quorin/lib/renderer/webview/window_state.h"

namespace quorin::renderer::webview::toolkit {
namespace {

gboolean onDrop(GtkDropTarget*, const GValue* value, gdouble, gdouble, gpointer data) {
  auto* w = static_cast<WindowState*>(data);
  if (!G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return FALSE;
  std::vector<std::string> paths;
  auto* files = static_cast<GdkFileList*>(g_value_get_boxed(value));
  GSList* list = gdk_file_list_get_files(files);
  for (GSList* f = list; f; f = f->next) {
    // Local files only: other addresses have no path to hand over.
    if (char* path = g_file_get_path(G_FILE(f->data))) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_slist_free(list);
  if (paths.empty()) return FALSE;
  if (w->onFilesDropped) w->onFilesDropped(std::move(paths));
  return TRUE;
}

// Drops from other programs only. The page's own drags (a link, an image) start in this
// application and stay the page's: refused here, they go on to the web view's drop target.
gboolean onAccept(GtkDropTarget* target, GdkDrop* drop, gpointer) {
  if (gdk_drop_get_drag(drop) != nullptr) return FALSE;
  return gdk_content_formats_match(gtk_drop_target_get_formats(target),
                                   gdk_drop_get_formats(drop)) &&
         (gdk_drop_get_actions(drop) & gtk_drop_target_get_actions(target)) != 0;
}

}  // namespace

void AcceptDroppedFiles(WindowState* w) {
  GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
  g_signal_connect_data(target, "accept", G_CALLBACK(onAccept), w, nullptr, GConnectFlags(0));
  g_signal_connect_data(target, "drop", G_CALLBACK(onDrop), w, nullptr, GConnectFlags(0));
  gtk_widget_add_controller(w->topWindow, GTK_EVENT_CONTROLLER(target));
}

}  // namespace quorin::renderer::webview::toolkit
