#pragma once
// The web view of a window, and its hand-over to a WebDriver session. Main thread.
//
// Under automation (a WebDriver started the process, see quorin/app/launch.h) the default web
// context allows automation, the view is created controlled by automation (a construct-time
// property), and each session the driver starts gets this window's view from its
// "create-web-view" signal, so the driver drives the application's own page. The driver closing
// that view (a "close window" command, the end of the session) closes the window, which ends the
// application as when the user closes it. Otherwise the view is a plain one and no context
// allows automation.

#include "quorin/lib/renderer/webview/engine.h"

namespace quorin::renderer::webview {

// `context`: the web context for a view not under automation; null for the default one.
GtkWidget* createWebView(WebKitUserContentManager* manager, bool automation,
                         WebKitWebContext* context = nullptr);

}  // namespace quorin::renderer::webview
