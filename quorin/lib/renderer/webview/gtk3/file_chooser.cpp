// The file chooser on GTK 3.

#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/window_state.h"
#include "quorin/lib/renderer/webview/toolkit.h"

namespace quorin::renderer::webview::toolkit {

// Builds the dialog without showing it: showDialog makes it modal, connects its response and
// presents it. Save wins over folder, and onResponse reads a path only for the accept response set
// here.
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
    GtkFileFilter* files = gtk_file_filter_new();
    // Splits at every comma without trimming: "*.png,*.jpg" gives two patterns, while a space
    // after the comma would become part of the second.
    GStrv patterns(g_strsplit(filter.c_str(), ",", -1));
    for (gchar** p = patterns.get(); *p; ++p) gtk_file_filter_add_pattern(files, *p);
    gtk_file_filter_set_name(files, filter.c_str());
    gtk_file_chooser_add_filter(chooser, files);  // takes the floating reference
  }
  // Lets places without a local path be chosen too, which is when ChosenPath can come back empty.
  gtk_file_chooser_set_local_only(chooser, FALSE);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  gtk_file_chooser_set_show_hidden(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  return dialog;
}

// A choice without a local file name gives "".
std::string ChosenPath(GtkDialog* chooser) {
  // GTK hands over a newly allocated string, freed after the result is copied; null becomes "",
  // which showDialog's caller also gets on cancel.
  GFreed<> name(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)));
  return name ? name.get() : "";
}

}  // namespace quorin::renderer::webview::toolkit
