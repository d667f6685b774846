// Dropped files on GTK 3. The web view is already a drop site (for the page's own drags, and it
// opens a dropped file as a page); handlers connected to it run before its own and, for a drag
// that carries a list of addresses, answer it in its place.

#include <string>
#include <vector>

#include "quorin/lib/renderer/webview/toolkit.h"
#include "quorin/lib/renderer/webview/window_state.h"

namespace quorin::renderer::webview::toolkit {
namespace {

GdkAtom uriList() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag from another program that carries a list of addresses. The page's own drags (a link, an
// image) carry one too; they start in this view and stay the page's.
bool takenHere(GtkWidget* view, GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) == view) return false;
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uriList()) return true;
  }
  return false;
}

gboolean onMotion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!takenHere(view, context)) return FALSE;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void onLeave(GtkWidget* view, GdkDragContext* context, guint, gpointer) {
  if (takenHere(view, context)) g_signal_stop_emission_by_name(view, "drag-leave");
}

gboolean onDrop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!takenHere(view, context)) return FALSE;
  gtk_drag_get_data(view, context, uriList(), time);
  return TRUE;
}

void onData(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
            guint time, gpointer target) {
  if (gtk_selection_data_get_target(data) != uriList() || !takenHere(view, context)) return;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  auto* w = static_cast<WindowState*>(target);
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    // Local files only: other addresses have no path to hand over.
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  if (!paths.empty() && w->onFilesDropped) w->onFilesDropped(std::move(paths));
}

}  // namespace

void AcceptDroppedFiles(WindowState* w) {
  GtkWidget* view = w->webView;
  if (GtkTargetList* targets = gtk_drag_dest_get_target_list(view)) {
    gtk_target_list_add_uri_targets(targets, 0);
  }
  const struct {
    const char* signal;
    GCallback handler;
  } signals[] = {{"drag-motion", G_CALLBACK(onMotion)},
                 {"drag-leave", G_CALLBACK(onLeave)},
                 {"drag-drop", G_CALLBACK(onDrop)},
                 {"drag-data-received", G_CALLBACK(onData)}};
  for (const auto& s : signals) {
    g_signal_connect_data(view, s.signal, s.handler, w, nullptr, GConnectFlags(0));
  }
}

}  // namespace quorin::renderer::webview::toolkit
