#pragma once
// Which pages and frames may talk to the backend, and where navigations may go. Plain decisions
// over texts, so that the rules are testable without a window; the window feeds them what
// the web engine reports and carries them out.
//
// The rules:
// - The main frame shows the application's own page (its address, fragment aside; or, for a page
//   that is a folder of files, any address of the folder's origin) or a page of an allowed origin;
//   any other document is refused before it is shown.
// - A link the user followed, or a window the user's action opened, to an http:, https: or mailto:
//   address goes to the desktop's default application; the window stays on its page. The user's
//   action is a real input (UserInput below), one address per input: the engine's own gesture
//   flag is also set by the framework's scripts, and a page hands it on to frames.
// - Frames may show remote content (http:, https:, data:, about:, blob:), but only the main frame's
//   application page (and frames of an allowed origin) has a channel to the backend. A link or a
//   form never leads to about: (in the main frame it would leave an empty page).
// - Every other scheme, and every new window, is refused.
// - Only the application's page and allowed origins may ask the user for a password.
// Each refusal comes with the log line that says so.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorin::renderer::webview {

struct PagePolicy {
  // The application's page as the engine writes it, without fragment.
  std::string address;
  // Origins as the engine writes them ("https://example.com", "http://127.0.0.1:8080").
  std::vector<std::string> allowedOrigins;
  // The origin of the application's page; empty when opaque (a data: address).
  std::string pageOrigin;
  // The origin of the application's folder of files ("quorin://app"), when the page is one:
  // each of its addresses is the application's page (its routes, its other documents, its
  // frames). Empty otherwise.
  std::string folderOrigin = {};
  // An origin whose every page counts as the application's own (a development server's); empty:
  // none.
  std::string ownOrigin = {};
};

enum class NavigationKind {
  Navigation,    // a frame, the main one or another, is about to load an address
  NewWindow,     // the page asks for a new window
  MainDocument,  // the main frame has the answer for its next document and is about to show it
};

struct NavigationRequest {
  NavigationKind kind = NavigationKind::Navigation;
  std::string uri;
  std::string origin;        // of uri; empty when opaque (data:, about:)
  bool userGesture = false;  // the engine's flag, see UserInput
  bool linkClicked = false;
  bool formSubmitted = false;
};

enum class Verdict { Use, Ignore, Open };

struct Decision {
  Verdict verdict = Verdict::Use;
  // The log line; empty for nothing worth saying. Warning level when `refused`, else info.
  std::string notice;
  bool refused = false;
};

Decision decideNavigation(const PagePolicy& policy, const NavigationRequest& request);

// The user's own input to the web view, recorded as the toolkit delivers it, before the engine
// sees it; nothing a page or the framework's scripts do can add to it. Each press (a mouse button,
// a key, a touch) is one input, which lets one address go to the desktop if it is taken within
// kLifetime of the input's last event (its release). Fed by the toolkit's input events;
// main thread only.
class UserInput {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kLifetime{2000};

  explicit UserInput(Clock clock = std::chrono::steady_clock::now);
  // A new input begins.
  void Pressed();
  // The current input goes on (a click ends here); it gives nothing new.
  void Released();
  // Uses the current input if it is recent and has not let an address go yet.
  bool Take();

 private:
  Clock clock_;
  std::optional<std::chrono::steady_clock::time_point> last_;
  bool unused_ = false;
};

// A decision to open an address on the desktop holds only with an input of the user to take;
// without one it becomes a refusal.
Decision withUserInput(Decision decision, UserInput& input, std::string_view uri);

// Whether the engine may show its password prompt for a server of `origin`: only for the
// application's page and allowed origins. Refused with a log line naming the host and realm.
Decision decideAuthentication(const PagePolicy& policy, std::string_view origin,
                              std::string_view host, std::string_view realm);

// The log line for a document whose page set document.domain, whose messages the relays refuse.
std::string relaxedDocumentNotice(std::string_view origin, std::string_view domain);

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
