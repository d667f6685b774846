// The file chooser on GTK 4: the dialog GTK 4.8 (Debian 12) has, deprecated from 4.10 on. GTK 4
// always confirms overwriting, and its chooser has no call to show hidden files.

#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/window_state.h"
#include "quorin/lib/renderer/webview/toolkit.h"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace quorin::renderer::webview::toolkit {

GtkWidget* NewFileChooser(WindowState* w, bool save, bool folder, const std::string& title,
                          const std::string& filter) {
  GtkFileChooserAction action = save     ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                         : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), w->topWindow ? GTK_WINDOW(w->topWindow) : nullptr, action, "_Cancel",
      GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (!filter.empty()) {
    GObjectRef<GtkFileFilter> files(gtk_file_filter_new());
    GStrv patterns(g_strsplit(filter.c_str(), ",", -1));
    for (gchar** p = patterns.get(); *p; ++p) gtk_file_filter_add_pattern(files.get(), *p);
    gtk_file_filter_set_name(files.get(), filter.c_str());
    gtk_file_chooser_add_filter(chooser, files.get());  // takes a reference of its own
  }
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  return dialog;
}

// A choice without a local file name gives "".
std::string ChosenPath(GtkDialog* chooser) {
  GObjectRef<GFile> file(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser)));
  GFreed<> path(file ? g_file_get_path(file.get()) : nullptr);
  return path ? path.get() : "";
}

}  // namespace quorin::renderer::webview::toolkit

G_GNUC_END_IGNORE_DEPRECATIONS
