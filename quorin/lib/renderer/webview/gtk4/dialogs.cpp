// File choosers and message boxes on GTK 4, modal over the window. GTK 4 has no dialog that
// blocks: each is shown and answered through its "response" signal. The dialogs used here are
// the ones GTK 4.8 (Debian 12) has; later versions keep them, deprecated.

#include <algorithm>
#include <memory>
#include <utility>

#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/native_window.h"
#include "quorin/lib/renderer/webview/toolkit.h"
#include "quorin/lib/renderer/webview/webview.h"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace quorin::renderer::webview::toolkit {
namespace {

struct OpenDialog {
  NativeWindow* w;
  bool chooser;
  std::function<void(std::string)> done;
};

void onResponse(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<OpenDialog> open(static_cast<OpenDialog*>(data));
  std::string result;
  if (open->chooser && response == GTK_RESPONSE_ACCEPT) {
    // A choice without a local file name leaves the result empty.
    GObjectRef<GFile> file(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)));
    GFreed<> path(file ? g_file_get_path(file.get()) : nullptr);
    if (path) result = path.get();
  }
  std::erase(open->w->openDialogs, static_cast<gpointer>(dialog));
  gtk_window_destroy(GTK_WINDOW(dialog));
  if (open->done) open->done(std::move(result));
}

GtkWindow* parentOf(NativeWindow* w) {
  return w->topWindow ? GTK_WINDOW(w->topWindow) : nullptr;
}

// GTK 4 always confirms overwriting, and its chooser has no call to show hidden files.
GtkWidget* fileChooser(NativeWindow* w, int type, int flags, const std::string& title,
                       const std::string& filter) {
  const bool save = type == DialogSave;
  GtkFileChooserAction action = save                   ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : (flags & PickFolder) ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                       : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parentOf(w), action, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open",
                                                  GTK_RESPONSE_ACCEPT, nullptr);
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

GtkWidget* messageBox(NativeWindow* w, int flags, const std::string& title,
                      const std::string& argument) {
  GtkMessageType kind;
  switch (flags & 6) {
    case KindInfo: kind = GTK_MESSAGE_INFO; break;
    case KindWarning: kind = GTK_MESSAGE_WARNING; break;
    case KindError: kind = GTK_MESSAGE_ERROR; break;
    default: kind = GTK_MESSAGE_OTHER; break;
  }
  GtkWidget* dialog = gtk_message_dialog_new(parentOf(w), GTK_DIALOG_MODAL, kind, GTK_BUTTONS_OK,
                                             "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", argument.c_str());
  return dialog;
}

}  // namespace

void ShowDialog(NativeWindow* w, int type, int flags, const std::string& title,
                const std::string& argument, const std::string& filter,
                std::function<void(std::string)> done) {
  GtkWidget* dialog = nullptr;
  if (type == DialogOpen || type == DialogSave) {
    dialog = fileChooser(w, type, flags, title, filter);
  } else if (type == DialogMessage) {
    dialog = messageBox(w, flags, title, argument);
  }
  if (!dialog) {
    if (done) done("");
    return;
  }
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  w->openDialogs.push_back(dialog);
  auto* open = new OpenDialog{w, type != DialogMessage, std::move(done)};
  g_signal_connect_data(dialog, "response", G_CALLBACK(onResponse), open, nullptr,
                        GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

void EndDialogs(NativeWindow* w) {
  // Each answer takes its dialog off the list.
  for (gpointer dialog : std::vector<gpointer>(w->openDialogs)) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  }
}

}  // namespace quorin::renderer::webview::toolkit

G_GNUC_END_IGNORE_DEPRECATIONS
