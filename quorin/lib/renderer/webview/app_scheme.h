#pragma once
// The application's folder of files in the web view, under a scheme of the framework's own:
// "quorin://app/" is the folder's index.html, every other path one of its files. The scheme is
// registered so that what front-end builds rely on works as on a web server: secure (a secure
// context) and CORS-enabled (module scripts and import(), which are fetched in CORS mode). Its
// answers carry no CORS headers, so no page of another origin may read them.
// Main thread only.

#include <memory>

#include "quorin/lib/files/site.h"
#include "quorin/lib/renderer/webview/engine.h"

namespace quorin::renderer::webview {

inline constexpr const char* kAppScheme = "quorin";
// What the window loads, and the one host the scheme answers for.
inline constexpr const char* kAppAddress = "quorin://app/";
inline constexpr const char* kAppOrigin = "quorin://app";

// Registers the scheme on the view's web context (once per context) and answers the view's
// requests from `site` for as long as the view lives. The page's policy (Content-Security-Policy)
// is sent with a nonce of the view's allowed for scripts and styles, which the page runtime's own
// elements carry (window.quorinNonce).
void serveAppScheme(GtkWidget* view, std::shared_ptr<const files::Site> site);

}  // namespace quorin::renderer::webview
