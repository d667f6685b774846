#include "quorin/lib/renderer/webview/app_scheme.h"

#include <map>
#include <string>
#include <string_view>

#include "quorin/lib/files/content_security_policy.h"

namespace quorin::renderer::webview {
namespace {

struct Served {
  std::shared_ptr<const files::Site> site;
  // What the framework's own script and style elements carry, allowed by the page's policy.
  std::string nonce;
};

// The views that show a folder; main thread only, as are the scheme's requests.
std::map<WebKitWebView*, Served>& sites() {
  static auto* table = new std::map<WebKitWebView*, Served>;
  return *table;
}

std::string newNonce() {
  gchar* uuid = g_uuid_string_random();
  std::string nonce;
  for (const char* c = uuid; *c; ++c) {
    if (*c != '-') nonce += *c;
  }
  g_free(uuid);
  return nonce;
}

void forgetView(gpointer, GObject* view) { sites().erase(reinterpret_cast<WebKitWebView*>(view)); }

// The path of a quorin://app/... address as written (still percent-encoded); none for another host.
bool pathOf(std::string_view uri, std::string& path) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  if (!uri.starts_with(prefix)) return false;
  path = uri.substr(prefix.size() - 1);
  return true;
}

const char* header(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? value : "";
}

void freeKept(gpointer kept) { delete static_cast<std::shared_ptr<const void>*>(kept); }

void onRequest(WebKitURISchemeRequest* request, gpointer) {
  const auto found = sites().find(webkit_uri_scheme_request_get_web_view(request));
  std::string path;
  if (found == sites().end() || !pathOf(webkit_uri_scheme_request_get_uri(request), path)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not Found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const files::SiteAnswer answer = found->second.site->Answer(
      {method ? method : "GET", path, header(asked, "Range"), header(asked, "Accept")});

  // Embedded files live as long as the program: their bytes are handed over as they are.
  GBytes* bytes = answer.keep
                      ? g_bytes_new_with_free_func(answer.body.data(), answer.body.size(), freeKept,
                                                   new std::shared_ptr<const void>(answer.keep))
                      : g_bytes_new_static(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, answer.status,
                                        std::string(answer.reason).c_str());
  webkit_uri_scheme_response_set_content_type(response, answer.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", answer.contentType.c_str());
  soup_message_headers_replace(headers, "Content-Length",
                               std::to_string(answer.contentLength).c_str());
  for (const auto& [name, value] : answer.headers) {
    const std::string sent =
        name == "Content-Security-Policy" ? files::WithNonce(value, found->second.nonce) : value;
    soup_message_headers_append(headers, name.c_str(), sent.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes them
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

void serveAppScheme(GtkWidget* view, std::shared_ptr<const files::Site> site) {
  WebKitWebView* webView = WEBKIT_WEB_VIEW(view);
  WebKitWebContext* context = webkit_web_view_get_context(webView);
  // Marked on the context itself: a window may have a context of its own, which goes with it.
  constexpr const char* kRegistered = "quorin-app-scheme";
  if (g_object_get_data(G_OBJECT(context), kRegistered) == nullptr) {
    g_object_set_data(G_OBJECT(context), kRegistered, GINT_TO_POINTER(1));
    webkit_web_context_register_uri_scheme(context, kAppScheme, onRequest, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
    // Not local: the engine treats a local scheme's documents as it treats files, whose
    // history cannot change paths (a router's pushState) and whose own requests are
    // cross-origin.
  }
  const std::string nonce = newNonce();
  sites()[webView] = {std::move(site), nonce};
  g_object_weak_ref(G_OBJECT(view), forgetView, nullptr);
  // For the page runtime, which gives it to the elements it adds (runtime.js).
  const std::string script =
      "Object.defineProperty(window, 'quorinNonce', {value: '" + nonce + "'});";
  WebKitUserScript* user =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(webView), user);
  webkit_user_script_unref(user);
}

}  // namespace quorin::renderer::webview
