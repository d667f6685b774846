// The window on GTK 4 with WebKitGTK 6.0. What GTK 4 has no call for is done as closely as it
// allows, and said: docs/toolkits.md has the table.

#include "quorin/lib/renderer/webview/toolkit.h"

#include <cerrno>  // program_invocation_short_name

#include "quorin/lib/renderer/webview/window_state.h"

namespace quorin::renderer::webview::toolkit {
namespace {

// Frees what a signal handler was given, once the object it is connected to goes.
template <typename T>
void deleteTarget(gpointer target, GClosure*) {
  delete static_cast<T*>(target);
}

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*, gpointer) {
  return TRUE;
}

struct MessageTarget {
  MessageHandler received;
  gpointer data;
};

void onMessage(WebKitUserContentManager*, JSCValue* value, gpointer target) {
  auto* t = static_cast<MessageTarget*>(target);
  t->received(value, t->data);
}

struct InputTarget {
  InputHandlers handlers;
  gpointer data;
};

// A double click's second press repeats one already seen; touches come as presses too.
void onPressed(GtkGestureClick*, gint presses, gdouble, gdouble, gpointer target) {
  auto* t = static_cast<InputTarget*>(target);
  if (presses == 1) t->handlers.pressed(t->data);
}

void onReleased(GtkGestureClick*, gint, gdouble, gdouble, gpointer target) {
  auto* t = static_cast<InputTarget*>(target);
  t->handlers.released(t->data);
}

gboolean onKey(GtkEventControllerKey* keys, guint, guint, GdkModifierType, gpointer target) {
  auto* t = static_cast<InputTarget*>(target);
  GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(keys));
  if (!event || !gdk_key_event_is_modifier(event)) t->handlers.pressed(t->data);
  return FALSE;  // the view gets the key as well
}

void tell(WindowState* w, const std::string& line) {
  if (w->notice) w->notice(true, line);
}

}  // namespace

// A failed start counts as done for GTK 4, whose later calls then report success: the display
// tells.
// Without a program name GTK 4 leaves the window's class empty (GTK 3 takes the executable's
// name): the desktop, and a test, find the window by that class.
bool Start() {
  if (g_get_prgname() == nullptr) g_set_prgname(program_invocation_short_name);
  return gtk_init_check() && gdk_display_get_default() != nullptr;
}

// GTK 4 leaves a window's place on the screen to the window manager: it is not centred here.
GtkWidget* NewTopWindow(const std::string& title, int width, int height, bool resizable) {
  GtkWidget* top = gtk_window_new();
  GtkWindow* window = GTK_WINDOW(top);
  gtk_window_set_title(window, title.c_str());
  if (resizable) {
    gtk_window_set_default_size(window, width, height);
  } else {
    gtk_widget_set_size_request(top, width, height);
  }
  gtk_window_set_resizable(window, resizable);
  return top;
}

// The web view scrolls itself; GTK 4 needs no scrolled container around it.
GtkWidget* Hold(GtkWidget* top, GtkWidget* view) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_hexpand(view, TRUE);
  gtk_widget_set_vexpand(view, TRUE);
  gtk_box_append(GTK_BOX(box), view);
  gtk_window_set_child(GTK_WINDOW(top), box);
  return box;
}

void Show(GtkWidget* top) { gtk_window_present(GTK_WINDOW(top)); }

void Destroy(GtkWidget* top) { gtk_window_destroy(GTK_WINDOW(top)); }

void Iterate(bool blocking) { g_main_context_iteration(nullptr, blocking ? TRUE : FALSE); }

// The minimum is the window's size request (limits are only asked of resizable windows, whose
// size request is otherwise unset). GTK 4 has no maximum size for a window at all.
void ApplySizeLimits(WindowState* w, bool maximumAsked) {
  if (!w->topWindow) return;
  if (w->minWidth != -1) gtk_widget_set_size_request(w->topWindow, w->minWidth, w->minHeight);
  if (maximumAsked && w->maxWidth != -1) {
    tell(w, "GTK 4 has no maximum window size: the maximum of " + std::to_string(w->maxWidth) +
                "x" + std::to_string(w->maxHeight) + " is not applied");
  }
}

GtkWidget* NewWebView(WebKitUserContentManager* manager, bool automation) {
  if (!automation) {
    return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  }
  return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                 webkit_web_context_get_default(), "user-content-manager", manager,
                                 "is-controlled-by-automation", TRUE, nullptr));
}

void BlockContextMenu(GtkWidget* view) {
  g_signal_connect_data(view, "context-menu", G_CALLBACK(onContextMenu), nullptr, nullptr,
                        GConnectFlags(0));
}

void CloseWindowOf(GtkWidget* view) {
  GtkRoot* root = gtk_widget_get_root(view);
  if (root && GTK_IS_WINDOW(root)) gtk_window_destroy(GTK_WINDOW(root));
}

void ReceiveMessages(WebKitUserContentManager* manager, const char* name, const char* world,
                     MessageHandler received, gpointer data) {
  webkit_user_content_manager_register_script_message_handler(manager, name, world);
  const std::string signal = std::string("script-message-received::") + name;
  auto* target = new MessageTarget{received, data};  // freed with the content manager
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(onMessage), target,
                        deleteTarget<MessageTarget>, GConnectFlags(0));
}

// In the capture phase: seen before the view's own controllers, which get every event too.
void WatchUserInput(GtkWidget* view, InputHandlers handlers, gpointer data) {
  auto* target = new InputTarget{handlers, data};
  // Freed with the view, whose handlers all share it.
  g_object_set_data_full(G_OBJECT(view), "quorin-input", target,
                         [](gpointer p) { delete static_cast<InputTarget*>(p); });
  GtkGesture* click = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);  // any button
  gtk_gesture_single_set_touch_only(GTK_GESTURE_SINGLE(click), FALSE);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
  g_signal_connect_data(click, "pressed", G_CALLBACK(onPressed), target, nullptr, GConnectFlags(0));
  g_signal_connect_data(click, "released", G_CALLBACK(onReleased), target, nullptr,
                        GConnectFlags(0));
  gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(click));
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect_data(keys, "key-pressed", G_CALLBACK(onKey), target, nullptr, GConnectFlags(0));
  gtk_widget_add_controller(view, keys);
}

}  // namespace quorin::renderer::webview::toolkit
