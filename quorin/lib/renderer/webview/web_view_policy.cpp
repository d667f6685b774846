// The page policy in the web engine. Why it holds:
// - The native handlers are registered only in the framework's own script world. Page scripts,
//   of any frame, run in the page world, where window.webkit.messageHandlers has no "external".
// - The relay that holds the handler is injected only into the main frame; it passes on what
//   the channel dispatches as events on the main frame's document, which only scripts of that
//   document's origin can reach. A frame of another origin (a remote page, a data: frame, an
//   about:blank or srcdoc frame made by a remote page, which take its origin) cannot.
// - The main frame only ever shows the application's page: other documents are refused when
//   their answer arrives, and one that got in without an answer (about:blank) is replaced.
// - Each message is checked against the main frame's current document as well, so that what
//   the relay of a foreign document might send is refused there too.
// - Frames are sandboxed (frame_sandbox.js): none navigates the top frame without the user's
//   activation in it, which the engine itself enforces before asking here.
// - document.domain cannot be set in the page's world (domain_lock.js), and the relays pass
//   nothing from a document whose domain changed anyway (domain_watch.js).
// - Only the user's real input sends an address to the desktop, one per input; only the
//   application's page and allowed origins may prompt for a password.

#include "quorin/lib/renderer/webview/web_view_policy.h"

#include <memory>
#include <string>
#include <utility>

#include "quorin/lib/core/json.h"
#include "quorin/lib/core/opener.h"
#include "quorin/lib/core/task.h"
#include "quorin/lib/renderer/webview/channel_scripts.h"
#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/page_policy.h"
#include "quorin/lib/renderer/webview/toolkit.h"

namespace quorin::renderer::webview {
namespace {

// The origin as the engine writes it; empty when opaque or not an address at all.
std::string originOf(const char* uri) {
  if (!uri) return {};
  std::unique_ptr<WebKitSecurityOrigin, decltype(&webkit_security_origin_unref)> origin(
      webkit_security_origin_new_for_uri(uri), webkit_security_origin_unref);
  if (!origin) return {};
  gchar* text = webkit_security_origin_to_string(origin.get());  // none when opaque
  std::string result = text ? text : "";
  g_free(text);
  return result == "null" ? std::string() : result;
}

// The address as the engine will report it back.
std::string engineAddress(const char* uri) {
  GObjectRef<WebKitURIRequest> request(webkit_uri_request_new(uri));
  const char* written = webkit_uri_request_get_uri(request.get());
  return std::string(withoutFragment(written ? written : uri));
}

void tell(WindowState* w, const Decision& d) {
  if (!d.notice.empty() && w->notice) w->notice(d.refused, d.notice);
}

// Whether a navigation of this type submits a form.
bool submitsForm(WebKitNavigationType type) {
  return type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
         type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
}

void openOnTheDesktop(WindowState* w, std::string uri) {
  // The opener waits for its program to end, so not on the main thread.
  Go([uri = std::move(uri), notice = w->notice] {
    if (auto err = OpenURL(uri); err && notice) {
      notice(true, "Cannot open '" + addressExcerpt(uri) + "': " + err.message());
    }
  });
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
  auto* w = static_cast<WindowState*>(data);
  NavigationRequest request;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    request.kind = NavigationKind::MainDocument;
    request.uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  } else {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    request.kind = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
                       ? NavigationKind::NewWindow
                       : NavigationKind::Navigation;
    request.uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    request.userGesture = webkit_navigation_action_is_user_gesture(action);
    const WebKitNavigationType navigationType =
        webkit_navigation_action_get_navigation_type(action);
    request.linkClicked = navigationType == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    request.formSubmitted = submitsForm(navigationType);
  }
  request.origin = originOf(request.uri.c_str());
  const Decision d = withUserInput(decideNavigation(w->policy, request), w->userInput, request.uri);
  tell(w, d);
  if (d.verdict == Verdict::Use) return FALSE;  // the engine's own handling
  webkit_policy_decision_ignore(decision);
  if (d.verdict == Verdict::Open) openOnTheDesktop(w, request.uri);
  return TRUE;
}

// window.open asks for a web view to open in; it never gets one. A link with a target that names
// no frame comes through decide-policy first.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* w = static_cast<WindowState*>(data);
  NavigationRequest request;
  request.kind = NavigationKind::NewWindow;
  request.uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  request.userGesture = webkit_navigation_action_is_user_gesture(action);
  request.origin = originOf(request.uri.c_str());
  const Decision d = withUserInput(decideNavigation(w->policy, request), w->userInput, request.uri);
  tell(w, d);
  if (d.verdict == Verdict::Open) openOnTheDesktop(w, request.uri);
  return nullptr;
}

// The user's input, seen before the engine gets it; only a first press counts (the toolkit's
// part leaves out a double click's repeated press and a modifier alone).
void onPressed(gpointer data) { static_cast<WindowState*>(data)->userInput.Pressed(); }
void onReleased(gpointer data) { static_cast<WindowState*>(data)->userInput.Released(); }

// A password prompt over the whole window is the engine's own dialog with the site's text: only
// for the application's page and allowed origins. Otherwise the request is cancelled, which
// fails that load alone.
gboolean onAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
  auto* w = static_cast<WindowState*>(data);
  std::string origin;
  if (WebKitSecurityOrigin* o = webkit_authentication_request_get_security_origin(request)) {
    gchar* text = webkit_security_origin_to_string(o);  // none when opaque
    origin = text ? text : "";
    g_free(text);
    webkit_security_origin_unref(o);
  }
  const char* host = webkit_authentication_request_get_host(request);
  const char* realm = webkit_authentication_request_get_realm(request);
  const Decision d = decideAuthentication(w->policy, origin, host ? host : "", realm ? realm : "");
  if (d.verdict == Verdict::Use) return FALSE;  // the engine's own dialog
  tell(w, d);
  webkit_authentication_request_cancel(request);
  return TRUE;
}

void onCommitted(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* w = static_cast<WindowState*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  const std::string address = uri ? uri : "";
  const bool own = isOwnPage(w->policy, address, originOf(uri));
  const bool wasOwn = w->showsOwnPage;
  w->showsOwnPage = own;
  w->gate.Committed(address, own);
  if (own) return;
  // Only after the application's page, so that a page that cannot be shown is not retried.
  tell(w, {Verdict::Ignore,
           "Refused '" + addressExcerpt(address) + "' in the main frame" +
               (wasOwn ? ": showing the application's page again" : ""),
           true});
  if (wasOwn) webkit_web_view_load_uri(view, w->loadedAddress.c_str());
}

// A main-frame load that was refused or failed leaves the application's page in place, rather
// than an error page.
gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* w = static_cast<WindowState*>(data);
  if (isOwnPage(w->policy, uri ? uri : "", originOf(uri))) return FALSE;
  if (!g_error_matches(error, WEBKIT_POLICY_ERROR,
                       WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    tell(w, {Verdict::Ignore,
             "Loading '" + addressExcerpt(uri ? uri : "") + "' in the main frame failed (" +
                 (error ? error->message : "") + "); the application's page stays",
             true});
  }
  return TRUE;
}

void onFrameMessage(JSCValue* value, gpointer data) {
  auto* w = static_cast<WindowState*>(data);
  if (!jsc_value_is_array(value)) return;
  GObjectRef<JSCValue> originValue(jsc_value_object_get_property_at_index(value, 0));
  GObjectRef<JSCValue> textValue(jsc_value_object_get_property_at_index(value, 1));
  if (!jsc_value_is_string(originValue.get()) || !jsc_value_is_string(textValue.get())) return;
  gchar* origin = jsc_value_to_string(originValue.get());
  const std::string frameOrigin = origin ? origin : "";
  g_free(origin);
  std::string notice;
  const bool admitted = w->gate.AdmitFrame(w->policy, frameOrigin, notice);
  if (!notice.empty() && w->notice) w->notice(true, notice);
  if (!admitted) return;
  queuePageText(w, PageText(jsc_value_to_string_as_bytes(textValue.get())));
}

// A relay found that its document's page set document.domain (domain_watch.js): [origin, domain].
void onRefusedMessage(JSCValue* value, gpointer data) {
  auto* w = static_cast<WindowState*>(data);
  if (!jsc_value_is_array(value) || !w->notice) return;
  GObjectRef<JSCValue> originValue(jsc_value_object_get_property_at_index(value, 0));
  GObjectRef<JSCValue> domainValue(jsc_value_object_get_property_at_index(value, 1));
  gchar* origin = jsc_value_to_string(originValue.get());
  gchar* domain = jsc_value_to_string(domainValue.get());
  w->notice(true, relaxedDocumentNotice(origin ? origin : "", domain ? domain : ""));
  g_free(origin);
  g_free(domain);
}

void addScript(WebKitUserContentManager* manager, const std::string& source, const char* world,
               WebKitUserContentInjectedFrames frames) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), frames,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

void installChannel(WindowState* w, WebKitUserContentManager* manager, const char* address,
                    bool folder, const std::vector<std::string>& allowedOrigins) {
  w->loadedAddress = address;
  w->policy.address = engineAddress(address);
  w->policy.pageOrigin = originOf(address);
  if (folder) w->policy.folderOrigin = w->policy.pageOrigin;
  for (const auto& given : allowedOrigins) {
    std::string origin = originOf(given.c_str());
    if (origin.empty()) {
      if (w->notice) w->notice(true, "Ignoring the allowed origin '" + given + "': not an origin");
      continue;
    }
    w->policy.allowedOrigins.push_back(std::move(origin));
  }
  const bool frames = !w->policy.allowedOrigins.empty();

  toolkit::ReceiveMessages(manager, "externalrefused", kChannelWorld, onRefusedMessage, w);
  // The page's channel, and the lock on its origin, go wherever a relay may be; scripts run in
  // the order added.
  const auto relayFrames =
      frames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  addScript(manager, std::string(DomainLockJS()), nullptr, relayFrames);
  addScript(manager, std::string(ChannelJS()), nullptr, relayFrames);
  addScript(manager, std::string(DomainWatchJS()), kChannelWorld, relayFrames);
  addScript(manager, std::string(RelayJS()), kChannelWorld, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  addScript(manager, std::string(FrameSandboxJS()), kChannelWorld,
            WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  if (frames) {
    toolkit::ReceiveMessages(manager, "externalframe", kChannelWorld, onFrameMessage, w);
    std::string list;
    for (const auto& origin : w->policy.allowedOrigins) {
      list += (list.empty() ? "" : ",") + json::Quote(origin);
    }
    addScript(manager, std::string(FrameRelayJS()) + "([" + list + "]);", kChannelWorld,
              WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  }
}

void setOwnOrigin(WindowState* w, const std::string& address) {
  w->policy.ownOrigin = originOf(address.c_str());
  if (w->policy.ownOrigin.empty() && w->notice) {
    w->notice(true, "Ignoring the own origin of '" + addressExcerpt(address) + "': not an origin");
  }
}

void connectPolicy(WindowState* w) {
  g_signal_connect_data(w->webView, "decide-policy", G_CALLBACK(onDecidePolicy), w, nullptr,
                        GConnectFlags(0));
  g_signal_connect_data(w->webView, "create", G_CALLBACK(onCreate), w, nullptr, GConnectFlags(0));
  g_signal_connect_data(w->webView, "load-changed", G_CALLBACK(onCommitted), w, nullptr,
                        GConnectFlags(0));
  g_signal_connect_data(w->webView, "load-failed", G_CALLBACK(onLoadFailed), w, nullptr,
                        GConnectFlags(0));
  g_signal_connect_data(w->webView, "authenticate", G_CALLBACK(onAuthenticate), w, nullptr,
                        GConnectFlags(0));
  toolkit::WatchUserInput(w->webView, {onPressed, onReleased}, w);
}

bool admitMessage(WindowState* w) {
  std::string notice;
  const bool admitted = w->gate.AdmitTop(notice);
  if (!notice.empty() && w->notice) w->notice(true, notice);
  return admitted;
}

}  // namespace quorin::renderer::webview
