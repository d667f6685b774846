#include "quorin/lib/renderer/webview/automation.h"

#include <string>

#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/toolkit.h"

namespace quorin::renderer::webview {
namespace {

// Every new browsing context the driver asks for (a session's first window, a "new window"
// command) is this one view: the application has one window.
WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

// The driver closes a browsing context (a "close window" command, the end of the session) by
// asking the view to close: the application closes its window, and ends as when the user does.
void onCloseRequested(WebKitWebView* view, gpointer) { toolkit::CloseWindowOf(GTK_WIDGET(view)); }

// The driver matches the browser it started by this name: its file's. GTK 4 sets no program
// name of its own.
std::string executableName() {
  gchar* path = g_file_read_link("/proc/self/exe", nullptr);
  std::string name = path ? GFreed<>(g_path_get_basename(path)).get() : "";
  g_free(path);
  if (!name.empty()) return name;
  return g_get_prgname() != nullptr ? g_get_prgname() : "quorin";
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, executableName().c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect_data(session, "create-web-view", G_CALLBACK(onCreateWebView), view, nullptr,
                        GConnectFlags(0));
}

}  // namespace

GtkWidget* createWebView(WebKitUserContentManager* manager, bool automation,
                         WebKitWebContext* context) {
  if (!automation && context) {
    return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", manager, nullptr));
  }
  if (!automation) return toolkit::NewWebView(manager, false);
  WebKitWebContext* automated = webkit_web_context_get_default();
  webkit_web_context_set_automation_allowed(automated, TRUE);
  GtkWidget* view = toolkit::NewWebView(manager, true);
  g_signal_connect_data(view, "close", G_CALLBACK(onCloseRequested), nullptr, nullptr,
                        GConnectFlags(0));
  // The view lives as long as the window, which outlives any session.
  g_signal_connect_data(automated, "automation-started", G_CALLBACK(onAutomationStarted), view,
                        nullptr, GConnectFlags(0));
  return view;
}

}  // namespace quorin::renderer::webview
