// File choosers and message boxes, modal over the window, the same on every toolkit but for the
// file chooser itself (toolkit.h). Shown and answered through their "response" signal: nothing
// here runs a loop of its own. The dialogs are the ones every GTK since 3 has; GTK 4.10 and later
// keep them, deprecated.

#include <algorithm>
#include <memory>
#include <utility>

#include "quorin/lib/renderer/webview/window_state.h"
#include "quorin/lib/renderer/webview/toolkit.h"
#include "quorin/lib/renderer/webview/webview.h"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace quorin::renderer::webview {
namespace {

struct OpenDialog {
  WindowState* w;
  bool chooser;
  std::function<void(std::string)> done;
};

void onResponse(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<OpenDialog> open(static_cast<OpenDialog*>(data));
  std::string result;
  if (open->chooser && response == GTK_RESPONSE_ACCEPT) result = toolkit::ChosenPath(dialog);
  std::erase(open->w->openDialogs, static_cast<gpointer>(dialog));
  toolkit::Destroy(GTK_WIDGET(dialog));
  if (open->done) open->done(std::move(result));
}

GtkWidget* messageBox(WindowState* w, int flags, const std::string& title,
                      const std::string& argument) {
  GtkMessageType kind;
  switch (flags & 6) {
    case KindInfo: kind = GTK_MESSAGE_INFO; break;
    case KindWarning: kind = GTK_MESSAGE_WARNING; break;
    case KindError: kind = GTK_MESSAGE_ERROR; break;
    default: kind = GTK_MESSAGE_OTHER; break;
  }
  GtkWidget* dialog =
      gtk_message_dialog_new(w->topWindow ? GTK_WINDOW(w->topWindow) : nullptr, GTK_DIALOG_MODAL,
                             kind, GTK_BUTTONS_OK, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", argument.c_str());
  return dialog;
}

}  // namespace

void showDialog(WindowState* w, int type, int flags, const std::string& title,
                const std::string& argument, const std::string& filter,
                std::function<void(std::string)> done) {
  GtkWidget* dialog = nullptr;
  if (type == DialogOpen || type == DialogSave) {
    dialog = toolkit::NewFileChooser(w, type == DialogSave,
                                     type == DialogOpen && (flags & PickFolder), title, filter);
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

void endDialogs(WindowState* w) {
  // Each answer takes its dialog off the list.
  for (gpointer dialog : std::vector<gpointer>(w->openDialogs)) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  }
}

}  // namespace quorin::renderer::webview

G_GNUC_END_IGNORE_DEPRECATIONS
