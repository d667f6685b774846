// The page policy's decisions, without a window: what stays, what goes to the desktop, what is
// refused, and that refused messages are logged once per document.

#include "quorin/lib/renderer/webview/page_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace quorin::renderer::webview {
namespace {

// Covers both ways to count as the application's page: by address, for a data: page that has no
// origin, and by allowed origin.
const PagePolicy kPolicy{"data:text/html,%3Cp%3Eapp", {"https://trusted.example"}};

// Runs each row through decideNavigation and compares the verdict and the exact log line, so a
// change of wording in the policy has to be made here too.
TEST(PagePolicyTest, Decisions) {
  using K = NavigationKind;
  struct Case {
    const char* name;
    // The rows fill this in declaration order: kind, uri, origin, userGesture, linkClicked.
    // Swapping the two flags would still compile.
    NavigationRequest request;
    Verdict want;
    const char* notice;  // empty: none
  };
  const Case cases[] = {
      {"own page", {K::Navigation, "data:text/html,%3Cp%3Eapp", "", false, false}, Verdict::Use, ""},
      {"own page, fragment", {K::Navigation, "data:text/html,%3Cp%3Eapp#about", "", true, true},
       Verdict::Use, ""},
      {"own page as the main document", {K::MainDocument, "data:text/html,%3Cp%3Eapp#x", "", false, false},
       Verdict::Use, ""},
      {"allowed origin", {K::MainDocument, "https://trusted.example/a", "https://trusted.example", false, false},
       Verdict::Use, ""},
      {"another data page in the main frame",
       {K::MainDocument, "data:text/html,%3Cp%3Eother", "", false, false}, Verdict::Ignore,
       "Refused to show 'data:text/html,%3Cp%3Eother' in the main frame: it is not the "
       "application's page"},
      {"remote page in the main frame",
       {K::MainDocument, "http://127.0.0.1:9/x", "http://127.0.0.1:9", false, false},
       Verdict::Ignore,
       "Refused to show 'http://127.0.0.1:9/x' in the main frame: it is not the application's page"},
      {"link the user followed",
       {K::Navigation, "https://example.com/", "https://example.com", true, true}, Verdict::Open,
       "Opening 'https://example.com/' with the desktop's default application"},
      {"mail link the user followed", {K::Navigation, "MAILTO:a@example.com", "", true, true},
       Verdict::Open, "Opening 'MAILTO:a@example.com' with the desktop's default application"},
      {"link clicked by a script", {K::Navigation, "https://example.com/", "https://example.com", false, true},
       Verdict::Use, "Letting 'https://example.com/' load: a frame may show it, without a channel to the backend"},
      {"user gesture but not a link (a form)", {K::Navigation, "https://example.com/", "https://example.com", true, false},
       Verdict::Use, "Letting 'https://example.com/' load: a frame may show it, without a channel to the backend"},
      {"frame content", {K::Navigation, "about:srcdoc", "", false, false}, Verdict::Use,
       "Letting 'about:srcdoc' load: a frame may show it, without a channel to the backend"},
      {"mail link from a script", {K::Navigation, "mailto:a@example.com", "", false, true},
       Verdict::Ignore, "Refused navigation to 'mailto:a@example.com': only a link the user follows opens it"},
      {"file link the user followed", {K::Navigation, "file:///etc/passwd", "", true, true},
       Verdict::Ignore, "Refused navigation to 'file:///etc/passwd': scheme 'file' is not allowed"},
      {"custom scheme", {K::Navigation, "x-app:do", "", false, false}, Verdict::Ignore,
       "Refused navigation to 'x-app:do': scheme 'x-app' is not allowed"},
      {"window the user opened", {K::NewWindow, "https://example.com/p", "https://example.com", true, false},
       Verdict::Open, "Opening 'https://example.com/p' with the desktop's default application"},
      {"window opened by a script", {K::NewWindow, "https://example.com/p", "https://example.com", false, false},
       Verdict::Ignore, "Refused a new window for 'https://example.com/p'"},
      {"window of the own page", {K::NewWindow, "data:text/html,%3Cp%3Eapp", "", false, false},
       Verdict::Ignore, "Refused a new window for 'data:text/html,%3Cp%3Eapp'"},
      {"window of another scheme", {K::NewWindow, "file:///home/a/notes.txt", "", true, false}, Verdict::Ignore,
       "Refused a new window for 'file:///home/a/notes.txt'"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since all rows share the same three checks.
    SCOPED_TRACE(c.name);
    const Decision d = decideNavigation(kPolicy, c.request);
    EXPECT_EQ(d.verdict, c.want);
    EXPECT_EQ(d.notice, c.notice);
    // The table has no column for this flag: in this policy a decision is marked refused exactly
    // when its verdict is Ignore.
    EXPECT_EQ(d.refused, c.want == Verdict::Ignore);
  }
}

TEST(PagePolicyTest, LongAddressesAreShortenedInLogLines) {
  // The address has 220 characters: 20 up to the last slash, then 200 letters. The excerpt keeps
  // those 20 and 80 letters, then adds the dots.
  const std::string uri = "https://example.com/" + std::string(200, 'a');
  // A new window without a user gesture is refused whatever its scheme, which makes it a short way
  // to get an address into a notice.
  const Decision d = decideNavigation(kPolicy, {NavigationKind::NewWindow, uri, "", false, false});
  EXPECT_EQ(d.notice, "Refused a new window for '" + uri.substr(0, 100) + "...'");
}

// An empty address is never the application's page, whatever the engine reports.
TEST(PagePolicyTest, NoAddressMatchesNothing) {
  const PagePolicy none{"", {}};
  EXPECT_FALSE(isOwnPage(none, "", ""));
  // Without its fragment "#x" is empty and equals the empty policy address, so only the check for
  // an empty address makes this false.
  EXPECT_FALSE(isOwnPage(none, "#x", ""));
  EXPECT_FALSE(isAllowedOrigin(none, ""));
}

// Takes one gate through several documents in a row, because the once-only logging depends on
// state that Committed resets.
TEST(MessageGateTest, RefusesOtherDocumentsOnceEach) {
  MessageGate gate;
  std::string notice;
  EXPECT_FALSE(gate.AdmitTop(notice)) << "nothing has been shown yet";
  // The refusal above did fill the text, with an empty address in it. It is cleared so that the
  // next check can show that an admitted message writes nothing.
  notice.clear();

  gate.Committed("data:text/html,app", true);
  EXPECT_TRUE(gate.AdmitTop(notice));
  EXPECT_EQ(notice, "");

  gate.Committed("about:blank", false);
  // All hundred calls must be refused, although only the first one has anything to log.
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(gate.AdmitTop(notice));
  EXPECT_EQ(notice, "Refused messages from 'about:blank': it is not the application's page");
  notice.clear();
  // The origin is on the allowed list, yet the frame is refused because the document around it is
  // not the application's page. The text stays empty because AdmitTop has already logged for this
  // document.
  EXPECT_FALSE(gate.AdmitFrame(kPolicy, "https://trusted.example", notice));
  EXPECT_EQ(notice, "") << "logged once for the document";

  gate.Committed("about:blank", false);  // a new document of the same address is logged again
  EXPECT_FALSE(gate.AdmitTop(notice));
  EXPECT_NE(notice, "");
}

// Holds the outer document fixed as the application's page, so that the frame's origin alone
// decides.
TEST(MessageGateTest, FramesNeedAnAllowedOriginInsideTheApplicationsPage) {
  MessageGate gate;
  gate.Committed("data:text/html,app", true);
  std::string notice;
  EXPECT_TRUE(gate.AdmitFrame(kPolicy, "https://trusted.example", notice));
  EXPECT_EQ(notice, "");
  // Browsers write an opaque origin as "null". It is compared like any other text, and it is not
  // on the list.
  EXPECT_FALSE(gate.AdmitFrame(kPolicy, "null", notice));
  EXPECT_EQ(notice, "Refused messages from a frame of 'null' in 'data:text/html,app'");
}

}  // namespace
}  // namespace quorin::renderer::webview
