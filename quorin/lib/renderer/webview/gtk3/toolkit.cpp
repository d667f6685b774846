// The window on GTK 3 with WebKit2GTK 4.0 or 4.1.

#include "quorin/lib/renderer/webview/toolkit.h"

#include "quorin/lib/renderer/webview/window_state.h"

namespace quorin::renderer::webview::toolkit {
namespace {

// Frees what a signal handler was given, once the object it is connected to goes.
template <typename T>
void deleteTarget(gpointer target, GClosure*) {
  delete static_cast<T*>(target);
}

// TRUE tells WebKit that the request has been handled, so it shows no menu.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
  return TRUE;
}

// A signal handler gets a single pointer, so the callback and its argument are bundled. Only the
// bundle is freed later; data stays the caller's.
struct MessageTarget {
  MessageHandler received;
  gpointer data;
};

// The value is borrowed from the result, so a receiver that keeps it past the call must take its
// own reference.
void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer target) {
  auto* t = static_cast<MessageTarget*>(target);
  t->received(webkit_javascript_result_get_js_value(result), t->data);
}

struct InputTarget {
  InputHandlers handlers;
  gpointer data;
};

// Seen before the engine: the view's own handlers run after these, which never stop the event. A
// double click's second press event repeats one already seen.
gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer target) {
  auto* t = static_cast<InputTarget*>(target);
  // A double click arrives as press, release, press, GDK_2BUTTON_PRESS, release. Skipping the
  // fourth gives two calls of pressed and two of released.
  if (event->type == GDK_BUTTON_PRESS) t->handlers.pressed(t->data);
  return FALSE;
}

gboolean onButtonRelease(GtkWidget*, GdkEventButton*, gpointer target) {
  auto* t = static_cast<InputTarget*>(target);
  t->handlers.released(t->data);
  return FALSE;
}

gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer target) {
  auto* t = static_cast<InputTarget*>(target);
  // Holding Ctrl and typing C counts once, at the C. Key releases are not watched, so a key calls
  // pressed without a released to follow.
  if (!event->is_modifier) t->handlers.pressed(t->data);
  return FALSE;
}

gboolean onTouch(GtkWidget*, GdkEventTouch* event, gpointer target) {
  auto* t = static_cast<InputTarget*>(target);
  // Movement between the two ends of a touch is passed over.
  if (event->type == GDK_TOUCH_BEGIN) t->handlers.pressed(t->data);
  if (event->type == GDK_TOUCH_END) t->handlers.released(t->data);
  return FALSE;
}

}  // namespace

// Unlike gtk_init, this returns false when no display can be opened instead of ending the program.
bool Start() { return gtk_init_check(nullptr, nullptr); }

GtkWidget* NewTopWindow(const std::string& title, int width, int height, bool resizable) {
  GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(top);
  gtk_window_set_title(window, title.c_str());
  // GTK shrinks a window that is not resizable to what its content requests and disregards the
  // default size, so a fixed 800x600 has to be a size request. On a resizable window that request
  // would also be a minimum, hence the default size there.
  if (resizable) {
    gtk_window_set_default_size(window, width, height);
  } else {
    gtk_widget_set_size_request(top, width, height);
  }
  gtk_window_set_resizable(window, resizable);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  return top;
}

GtkWidget* Hold(GtkWidget* top, GtkWidget* view) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  // Packed from the end, which leaves the start of the box for the menu bar that SetMenuBar packs
  // there. The page expands into all the height the bar does not use.
  gtk_box_pack_end(GTK_BOX(box), scroller, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(top), box);
  gtk_container_add(GTK_CONTAINER(scroller), view);
  return box;
}

void Show(GtkWidget* top) { gtk_widget_show_all(top); }

void Destroy(GtkWidget* top) { gtk_widget_destroy(top); }

// With blocking the call waits until there is an event to handle; without it, it returns at once
// when nothing is pending.
void Iterate(bool blocking) { gtk_main_iteration_do(blocking ? TRUE : FALSE); }

// Only the width tells whether a limit is set.
void ApplySizeLimits(WindowState* w, bool) {
  if (!w->topWindow) return;
  // The mask decides which fields GTK reads, so the zeros of an unset limit do no harm. With a
  // minimum of 400x300 and a maxWidth of -1, only GDK_HINT_MIN_SIZE is set and the zero maximum is
  // ignored.
  GdkGeometry hints{};
  int mask = 0;
  if (w->minWidth != -1) {
    hints.min_width = w->minWidth;
    hints.min_height = w->minHeight;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (w->maxWidth != -1) {
    hints.max_width = w->maxWidth;
    hints.max_height = w->maxHeight;
    mask |= GDK_HINT_MAX_SIZE;
  }
  // Called even with an empty mask: the hints replace the earlier ones, so limits put back to -1
  // are lifted.
  gtk_window_set_geometry_hints(GTK_WINDOW(w->topWindow), w->topWindow, &hints,
                                GdkWindowHints(mask));
}

GtkWidget* NewWebView(WebKitUserContentManager* manager, bool automation) {
  if (!automation) return webkit_web_view_new_with_user_content_manager(manager);
  // "is-controlled-by-automation" can only be given at construction, so the view is built from its
  // properties instead of by the usual constructor function.
  return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                 webkit_web_context_get_default(), "user-content-manager", manager,
                                 "is-controlled-by-automation", TRUE, nullptr));
}

void BlockContextMenu(GtkWidget* view) {
  g_signal_connect_data(view, "context-menu", G_CALLBACK(onContextMenu), nullptr, nullptr,
                        GConnectFlags(0));
}

void CloseWindowOf(GtkWidget* view) {
  GtkWidget* top = gtk_widget_get_toplevel(view);
  // For a view that is in no window, gtk_widget_get_toplevel returns the topmost widget it finds,
  // possibly the view itself. The check keeps that from being destroyed.
  if (gtk_widget_is_toplevel(top)) gtk_widget_destroy(top);
}

void ReceiveMessages(WebKitUserContentManager* manager, const char* name, const char* world,
                     MessageHandler received, gpointer data) {
  webkit_user_content_manager_register_script_message_handler_in_world(manager, name, world);
  // The signal's detail is the handler's name alone, without the world: the name "ipc" listens on
  // "script-message-received::ipc" in whichever world it is registered.
  const std::string signal = std::string("script-message-received::") + name;
  auto* target = new MessageTarget{received, data};  // freed with the content manager
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(onMessage), target,
                        deleteTarget<MessageTarget>, GConnectFlags(0));
}

// To be called once per view: storing a second target under the same key frees the first, which
// the handlers connected earlier still point to.
void WatchUserInput(GtkWidget* view, InputHandlers handlers, gpointer data) {
  auto* target = new InputTarget{handlers, data};
  // Freed with the view, whose handlers all share it.
  g_object_set_data_full(G_OBJECT(view), "quorin-input", target,
                         [](gpointer p) { delete static_cast<InputTarget*>(p); });
  const struct {
    const char* signal;
    GCallback handler;
  } signals[] = {{"button-press-event", G_CALLBACK(onButtonPress)},
                 {"button-release-event", G_CALLBACK(onButtonRelease)},
                 {"key-press-event", G_CALLBACK(onKeyPress)},
                 {"touch-event", G_CALLBACK(onTouch)}};
  for (const auto& s : signals) {
    // No destroy notifier is given here, unlike in ReceiveMessages: four connections share the
    // target, and each would delete it.
    g_signal_connect_data(view, s.signal, s.handler, target, nullptr, GConnectFlags(0));
  }
}

}  // namespace quorin::renderer::webview::toolkit
