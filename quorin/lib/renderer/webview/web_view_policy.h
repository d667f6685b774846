#pragma once
// The page policy (page_policy.h) on the web view: the page's channel and its relays, the
// frames' sandbox, the navigation decisions, the user's input, password prompts and the check of
// every page message. Seen only by the window's own files. Main thread only.


#include "quorin/lib/renderer/webview/window_state.h"

namespace quorin::renderer::webview {

// The world of the framework's own scripts: page scripts never run in it, so what is defined
// there (the native message handlers) is out of their reach.
inline constexpr const char* kChannelWorld = "quorin";

// Sets the policy up for `address` (what the window loads; with `folder`, the application's
// folder of files, every address of whose origin is the application's page) and the allowed
// origins, and puts the channel, the relays and their message handlers on the content manager.
void installChannel(WindowState* w, WebKitUserContentManager* manager, const char* address,
                    bool folder, const std::vector<std::string>& allowedOrigins);
// Makes every page of the origin of `address` count as the application's own (PagePolicy's
// ownOrigin); an address without an origin is refused with a notice.
void setOwnOrigin(WindowState* w, const std::string& address);
// Connects the navigation decisions, the input record and the password prompts to the web view,
// before its first load.
void connectPolicy(WindowState* w);
// Whether a message from the main frame's relay may pass; logs the first refusal of a document.
bool admitMessage(WindowState* w);

}  // namespace quorin::renderer::webview
