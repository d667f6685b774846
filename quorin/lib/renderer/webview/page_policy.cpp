/*
 * Turns what the engine reports about a navigation, a password prompt or a message into a verdict
 * with its log line. decideNavigation asks isOwnPage first and sorts what remains by scheme; an
 * Open verdict then has to pass withUserInput, which takes a press from UserInput. For messages,
 * MessageGate::Committed stores the address and own flag of the shown document, and AdmitTop and
 * AdmitFrame answer from them until the next commit. Only UserInput and MessageGate keep state;
 * the other functions depend on their arguments alone.
 */
#include "quorin/lib/renderer/webview/page_policy.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace quorin::renderer::webview {
namespace {

std::string schemeOf(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(uri.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

bool oneOf(const std::string& scheme, std::initializer_list<std::string_view> schemes) {
  return std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

// What the desktop opens for a user: web pages and mail.
bool leavesForTheDesktop(const std::string& scheme) {
  return oneOf(scheme, {"http", "https", "mailto"});
}

// What a frame may show. A main frame that tries one of these is stopped when its document
// arrives (MainDocument), because the engine does not say which frame navigates.
bool frameContent(const std::string& scheme) {
  return oneOf(scheme, {"http", "https", "data", "about", "blob"});
}

Decision refuse(std::string notice) { return {Verdict::Ignore, std::move(notice), true}; }

Decision open(const std::string& uri) {
  return {Verdict::Open,
          "Opening '" + addressExcerpt(uri) + "' with the desktop's default application", false};
}

}  // namespace

std::string_view withoutFragment(std::string_view uri) {
  // Without a '#', find returns npos, the largest size_t, so min picks the full length and the
  // address stays whole.
  return uri.substr(0, std::min(uri.find('#'), uri.size()));
}

std::string addressExcerpt(std::string_view uri) {
  constexpr std::size_t kShown = 100;
  if (uri.size() <= kShown) return std::string(uri);
  return std::string(uri.substr(0, kShown)) + "...";
}

bool isAllowedOrigin(const PagePolicy& policy, std::string_view origin) {
  // An opaque origin arrives empty and must not match, even if the list held an empty entry.
  if (origin.empty()) return false;
  return std::find(policy.allowedOrigins.begin(), policy.allowedOrigins.end(), origin) !=
         policy.allowedOrigins.end();
}

bool isOwnPage(const PagePolicy& policy, std::string_view uri, std::string_view origin) {
  // Each empty check keeps an unset policy field from matching empty input: "#x" loses its
  // fragment, becomes "" and would equal an unset address.
  if (!policy.address.empty() && withoutFragment(uri) == policy.address) return true;
  if (!policy.folderOrigin.empty() && origin == policy.folderOrigin) return true;
  if (!policy.ownOrigin.empty() && origin == policy.ownOrigin) return true;
  return isAllowedOrigin(policy, origin);
}

Decision decideNavigation(const PagePolicy& policy, const NavigationRequest& request) {
  const std::string& uri = request.uri;
  const std::string scheme = schemeOf(uri);
  const bool own = isOwnPage(policy, uri, request.origin);
  switch (request.kind) {
    case NavigationKind::MainDocument:
      if (own) return {};
      return refuse("Refused to show '" + addressExcerpt(uri) +
                    "' in the main frame: it is not the application's page");
    case NavigationKind::NewWindow:
      // A new window does not consult `own`, so even the application's page gets none.
      if (request.userGesture && leavesForTheDesktop(scheme)) return open(uri);
      return refuse("Refused a new window for '" + addressExcerpt(uri) + "'");
    case NavigationKind::Navigation: break;
  }
  if (own) return {};
  // Has to come before the frameContent check: http and https are in both lists, and a followed
  // link would otherwise load in place.
  if (request.userGesture && request.linkClicked && leavesForTheDesktop(scheme)) return open(uri);
  // The engine does not say which frame a link or form is for; when it is the main frame (a
  // target of _top), about: leaves no page there and asks no answer that could be refused.
  if (scheme == "about" && (request.linkClicked || request.formSubmitted)) {
    return refuse("Refused navigation to '" + addressExcerpt(uri) +
                  "': a link or a form never leads to about:");
  }
  if (frameContent(scheme)) {
    return {Verdict::Use,
            "Letting '" + addressExcerpt(uri) +
                "' load: a frame may show it, without a channel to the backend",
            false};
  }
  // In practice this is mailto, since http and https have already returned as frame content.
  if (leavesForTheDesktop(scheme)) {
    return refuse("Refused navigation to '" + addressExcerpt(uri) +
                  "': only a link the user follows opens it");
  }
  return refuse("Refused navigation to '" + addressExcerpt(uri) + "': scheme '" + scheme +
                "' is not allowed");
}

UserInput::UserInput(Clock clock) : clock_(std::move(clock)) {}

void UserInput::Pressed() {
  last_ = clock_();
  unused_ = true;
}

void UserInput::Released() {
  // Only moves the time. It leaves unused_ alone, so a release after Take gives nothing, and one
  // without an earlier press records nothing.
  if (last_) last_ = clock_();
}

bool UserInput::Take() {
  // The comparison is strict, so an input exactly 2000 ms old still counts.
  if (!unused_ || !last_ || clock_() - *last_ > kLifetime) return false;
  unused_ = false;
  return true;
}

Decision withUserInput(Decision decision, UserInput& input, std::string_view uri) {
  // The verdict is tested first, so a decision that opens nothing does not spend the input.
  if (decision.verdict != Verdict::Open || input.Take()) return decision;
  return refuse("Refused to open '" + addressExcerpt(uri) +
                "' with the desktop's default application: no input of the user goes with it");
}

Decision decideAuthentication(const PagePolicy& policy, std::string_view origin,
                              std::string_view host, std::string_view realm) {
  // pageOrigin is empty for a data: page; without the first check an opaque origin would equal it
  // and be let through.
  if (!origin.empty() && (origin == policy.pageOrigin || isAllowedOrigin(policy, origin)))
    return {};
  return refuse("Refused the password prompt of '" + addressExcerpt(host) + "' (realm '" +
                addressExcerpt(realm) +
                "'): only the application's page and allowed origins may ask for one");
}

std::string relaxedDocumentNotice(std::string_view origin, std::string_view domain) {
  return "Refused messages from '" + addressExcerpt(origin) +
         "': its page set document.domain to '" + addressExcerpt(domain) + "'";
}

void MessageGate::Committed(std::string uri, bool own) {
  uri_ = std::move(uri);
  own_ = own;
  logged_ = false;
}

bool MessageGate::AdmitTop(std::string& notice) {
  if (own_) return true;
  if (!logged_) {
    logged_ = true;
    notice =
        "Refused messages from '" + addressExcerpt(uri_) + "': it is not the application's page";
  }
  return false;
}

bool MessageGate::AdmitFrame(const PagePolicy& policy, std::string_view origin,
                             std::string& notice) {
  // An allowed origin is not enough: the same frame inside a foreign document is refused. logged_
  // is shared with AdmitTop, so one document yields one line whichever kind is refused first.
  if (own_ && isAllowedOrigin(policy, origin)) return true;
  if (!logged_) {
    logged_ = true;
    notice = "Refused messages from a frame of '" + addressExcerpt(origin) + "' in '" +
             addressExcerpt(uri_) + "'";
  }
  return false;
}

}  // namespace quorin::renderer::webview
