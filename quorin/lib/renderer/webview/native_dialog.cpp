// File choosers and message boxes, modal over the window. gtk_dialog_run iterates the main loop,
// so posted work and page messages are still handled while a dialog is open.

#include <algorithm>

#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/native.h"
#include "quorin/lib/renderer/webview/native_window.h"
#include "quorin/lib/renderer/webview/webview.h"

namespace quorin::renderer::webview {
namespace {

// gtk_dialog_run, with the dialog known to the window while it runs, so that ending the window
// (a close, a signal) ends the dialog too instead of waiting for the user.
gint runDialog(NativeWindow* w, GtkWidget* dialog) {
  w->openDialogs.push_back(dialog);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  std::erase(w->openDialogs, dialog);
  return response;
}

void fileChooser(NativeWindow* w, int type, int flags, const char* title, char* result,
                 std::size_t room, const char* filter) {
  const bool save = type == DialogSave;
  GtkFileChooserAction action = save                   ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : (flags & PickFolder) ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                       : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title, w->topWindow ? GTK_WINDOW(w->topWindow) : nullptr, action, "_Cancel",
      GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (filter && *filter) {
    GtkFileFilter* files = gtk_file_filter_new();
    GStrv patterns(g_strsplit(filter, ",", -1));
    for (gchar** p = patterns.get(); *p; ++p) gtk_file_filter_add_pattern(files, *p);
    gtk_file_filter_set_name(files, filter);
    gtk_file_chooser_add_filter(chooser, files);  // takes the floating reference
  }
  gtk_file_chooser_set_local_only(chooser, FALSE);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  gtk_file_chooser_set_show_hidden(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  if (runDialog(w, dialog) == GTK_RESPONSE_ACCEPT) {
    GFreed<> name(gtk_file_chooser_get_filename(chooser));
    if (name) g_strlcpy(result, name.get(), room);
  }
  gtk_widget_destroy(dialog);
}

void messageBox(NativeWindow* w, int flags, const char* title, const char* argument) {
  GtkMessageType kind;
  switch (flags & 6) {
    case KindInfo: kind = GTK_MESSAGE_INFO; break;
    case KindWarning: kind = GTK_MESSAGE_WARNING; break;
    case KindError: kind = GTK_MESSAGE_ERROR; break;
    default: kind = GTK_MESSAGE_OTHER; break;
  }
  GtkWidget* dialog =
      gtk_message_dialog_new(w->topWindow ? GTK_WINDOW(w->topWindow) : nullptr, GTK_DIALOG_MODAL,
                             kind, GTK_BUTTONS_OK, "%s", title);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", argument);
  runDialog(w, dialog);
  gtk_widget_destroy(dialog);
}

}  // namespace

void nativeDialog(NativeWindow* w, int type, int flags, const char* title, const char* argument,
                  char* result, std::size_t room, const char* filter) {
  // Cleared before the type is looked at, so message boxes and unknown types also return an empty
  // string.
  result[0] = '\0';
  if (type == DialogOpen || type == DialogSave) {
    fileChooser(w, type, flags, title, result, room, filter);
  } else if (type == DialogMessage) {
    messageBox(w, flags, title, argument);
  }
}

}  // namespace quorin::renderer::webview
