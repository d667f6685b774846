#pragma once
// Which pages and frames may talk to the backend, and where navigations may go. Plain decisions
// over texts, so that the rules are testable without a window; the native layer feeds them what
// the web engine reports and carries them out.
//
// The rules:
// - The main frame shows the application's own page (its address, fragment aside) or a page of an
//   allowed origin; any other document is refused before it is shown.
// - A link the user followed, or a window the user's action opened, to an http:, https: or mailto:
//   address goes to the desktop's default application; the window stays on its page.
// - Frames may show remote content (http:, https:, data:, about:, blob:), but only the main frame's
//   application page (and frames of an allowed origin) has a channel to the backend.
// - Every other scheme, and every new window, is refused.
// Each refusal comes with the log line that says so.

#include <string>
#include <string_view>
#include <vector>

namespace quorin::renderer::webview {

struct PagePolicy {
  // The application's page as the engine writes it, without fragment.
  std::string address;
  // Origins as the engine writes them ("https://example.com", "http://127.0.0.1:8080").
  std::vector<std::string> allowedOrigins;
};

enum class NavigationKind {
  Navigation,    // a frame, the main one or another, is about to load an address
  NewWindow,     // the page asks for a new window
  MainDocument,  // the main frame has the answer for its next document and is about to show it
};

struct NavigationRequest {
  NavigationKind kind = NavigationKind::Navigation;
  std::string uri;
  std::string origin;  // of uri; empty when opaque (data:, about:)
  bool userGesture = false;
  bool linkClicked = false;
};

enum class Verdict { Use, Ignore, Open };

struct Decision {
  Verdict verdict = Verdict::Use;
  // The log line; empty for nothing worth saying. Warning level when `refused`, else info.
  std::string notice;
  bool refused = false;
};

Decision decideNavigation(const PagePolicy& policy, const NavigationRequest& request);

// The application's page, or a page of an allowed origin.
bool isOwnPage(const PagePolicy& policy, std::string_view uri, std::string_view origin);
bool isAllowedOrigin(const PagePolicy& policy, std::string_view origin);

std::string_view withoutFragment(std::string_view uri);
// An address as log lines show it: its first 100 characters, then "..." if there are more.
std::string addressExcerpt(std::string_view uri);

// Refused messages are logged once per document, not once per message.
class MessageGate {
 public:
  // The main frame has shown a new document.
  void Committed(std::string uri, bool own);
  // Whether a message from the main frame's document may pass. The first refusal of a document
  // fills `notice` with its log line; later ones leave it empty.
  bool AdmitTop(std::string& notice);
  // Whether a message from a frame of `origin` may pass (an allowed origin, inside the
  // application's page); refusals are logged once per document too.
  bool AdmitFrame(const PagePolicy& policy, std::string_view origin, std::string& notice);

 private:
  std::string uri_;
  bool own_ = false;  // nothing is shown before the first document
  bool logged_ = false;
};

}  // namespace quorin::renderer::webview
