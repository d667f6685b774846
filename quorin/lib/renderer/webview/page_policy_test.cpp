// The page policy's decisions, without a window: what stays, what goes to the desktop, what is
// refused, and that refused messages are logged once per document.

#include "quorin/lib/renderer/webview/page_policy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quorin::renderer::webview {
namespace {

// A data: page with one allowed origin. pageOrigin, folderOrigin and ownOrigin are all empty, so a
// page counts as own only by its exact address, fragment aside, or by the allowed origin.
const PagePolicy kPolicy{"data:text/html,%3Cp%3Eapp", {"https://trusted.example"}, ""};

TEST(PagePolicyTest, Decisions) {
  using K = NavigationKind;
  struct Case {
    const char* name;
    // Filled by position: kind, uri, origin, userGesture, linkClicked, formSubmitted. Three
    // adjacent bools are easy to swap without any complaint from the compiler, so a change of
    // field order in NavigationRequest has to be carried into the rows.
    NavigationRequest request;
    Verdict want;
    const char* notice;  // empty: none
  };
  const Case cases[] = {
      {"own page",
       {K::Navigation, "data:text/html,%3Cp%3Eapp", "", false, false, false},
       Verdict::Use,
       ""},
      {"own page, fragment",
       {K::Navigation, "data:text/html,%3Cp%3Eapp#about", "", true, true, false},
       Verdict::Use,
       ""},
      {"own page as the main document",
       {K::MainDocument, "data:text/html,%3Cp%3Eapp#x", "", false, false, false},
       Verdict::Use,
       ""},
      {"allowed origin",
       {K::MainDocument, "https://trusted.example/a", "https://trusted.example", false, false,
        false},
       Verdict::Use,
       ""},
      {"another data page in the main frame",
       {K::MainDocument, "data:text/html,%3Cp%3Eother", "", false, false, false},
       Verdict::Ignore,
       "Refused to show 'data:text/html,%3Cp%3Eother' in the main frame: it is not the "
       "application's page"},
      {"remote page in the main frame",
       {K::MainDocument, "http://127.0.0.1:9/x", "http://127.0.0.1:9", false, false, false},
       Verdict::Ignore,
       "Refused to show 'http://127.0.0.1:9/x' in the main frame: it is not the application's page"},
      {"link the user followed",
       {K::Navigation, "https://example.com/", "https://example.com", true, true, false},
       Verdict::Open,
       "Opening 'https://example.com/' with the desktop's default application"},
      {"mail link the user followed",
       {K::Navigation, "MAILTO:a@example.com", "", true, true, false},
       Verdict::Open,
       "Opening 'MAILTO:a@example.com' with the desktop's default application"},
      {"link clicked by a script",
       {K::Navigation, "https://example.com/", "https://example.com", false, true, false},
       Verdict::Use,
       "Letting 'https://example.com/' load: a frame may show it, without a channel to the backend"},
      {"user gesture but not a link (a form)",
       {K::Navigation, "https://example.com/", "https://example.com", true, false, false},
       Verdict::Use,
       "Letting 'https://example.com/' load: a frame may show it, without a channel to the backend"},
      {"frame content",
       {K::Navigation, "about:srcdoc", "", false, false, false},
       Verdict::Use,
       "Letting 'about:srcdoc' load: a frame may show it, without a channel to the backend"},
      {"mail link from a script",
       {K::Navigation, "mailto:a@example.com", "", false, true, false},
       Verdict::Ignore,
       "Refused navigation to 'mailto:a@example.com': only a link the user follows opens it"},
      {"file link the user followed",
       {K::Navigation, "file:///etc/passwd", "", true, true, false},
       Verdict::Ignore,
       "Refused navigation to 'file:///etc/passwd': scheme 'file' is not allowed"},
      {"custom scheme",
       {K::Navigation, "x-app:do", "", false, false, false},
       Verdict::Ignore,
       "Refused navigation to 'x-app:do': scheme 'x-app' is not allowed"},
      {"window the user opened",
       {K::NewWindow, "https://example.com/p", "https://example.com", true, false, false},
       Verdict::Open,
       "Opening 'https://example.com/p' with the desktop's default application"},
      {"window opened by a script",
       {K::NewWindow, "https://example.com/p", "https://example.com", false, false, false},
       Verdict::Ignore,
       "Refused a new window for 'https://example.com/p'"},
      {"window of the own page",
       {K::NewWindow, "data:text/html,%3Cp%3Eapp", "", false, false, false},
       Verdict::Ignore,
       "Refused a new window for 'data:text/html,%3Cp%3Eapp'"},
      {"window of another scheme",
       {K::NewWindow, "file:///home/a/notes.txt", "", true, false, false},
       Verdict::Ignore,
       "Refused a new window for 'file:///home/a/notes.txt'"},
      // A link or form with target _top would empty the main frame; the engine does not say.
      {"link to about:blank",
       {K::Navigation, "about:blank", "", false, true, false},
       Verdict::Ignore,
       "Refused navigation to 'about:blank': a link or a form never leads to about:"},
      {"link the user followed to about:blank",
       {K::Navigation, "about:blank#x", "", true, true, false},
       Verdict::Ignore,
       "Refused navigation to 'about:blank#x': a link or a form never leads to about:"},
      {"form to about:blank",
       {K::Navigation, "ABOUT:blank?", "", false, false, true},
       Verdict::Ignore,
       "Refused navigation to 'ABOUT:blank?': a link or a form never leads to about:"},
      {"form to a remote page",
       {K::Navigation, "https://example.com/f", "https://example.com", false, false, true},
       Verdict::Use,
       "Letting 'https://example.com/f' load: a frame may show it, without a channel to the backend"},
      {"frame set to about:blank by a script",
       {K::Navigation, "about:blank", "", true, false, false},
       Verdict::Use,
       "Letting 'about:blank' load: a frame may show it, without a channel to the backend"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decision d = decideNavigation(kPolicy, c.request);
    EXPECT_EQ(d.verdict, c.want);
    // Several branches share a verdict, so the full text is what shows which one was taken:
    // "mailto:" from a script and "x-app:" are both ignored, but with different reasons.
    EXPECT_EQ(d.notice, c.notice);
    // In decideNavigation an Ignore comes only from refuse(), which sets the flag, while Use and
    // Open leave it false; the flag therefore has to follow the verdict.
    EXPECT_EQ(d.refused, c.want == Verdict::Ignore);
  }
}

// A page that is a folder of files: every address of the folder's origin is the application's
// page (its routes, its other documents), while another host of the same scheme is not.
TEST(PagePolicyTest, FolderOfFiles) {
  using K = NavigationKind;
  // The same origin is given twice because the two fields serve different checks: pageOrigin lets
  // the password prompt through, folderOrigin makes isOwnPage accept the folder's addresses.
  const PagePolicy folder{"quorin://app/", {}, "quorin://app", "quorin://app"};
  struct Case {
    const char* name;
    NavigationRequest request;
    Verdict want;
  };
  const Case cases[] = {
      {"its index",
       {K::MainDocument, "quorin://app/", "quorin://app", false, false, false},
       Verdict::Use},
      {"a route",
       {K::Navigation, "quorin://app/settings/profile", "quorin://app", true, true, false},
       Verdict::Use},
      {"another document",
       {K::MainDocument, "quorin://app/help.html#top", "quorin://app", false, false, false},
       Verdict::Use},
      {"another host",
       {K::MainDocument, "quorin://evil/", "quorin://evil", false, false, false},
       Verdict::Ignore},
      {"a data page",
       {K::MainDocument, "data:text/html,x", "", false, false, false},
       Verdict::Ignore},
      {"a remote page",
       {K::MainDocument, "https://example.com/", "https://example.com", false, false, false},
       Verdict::Ignore},
      {"a window of its own",
       {K::NewWindow, "quorin://app/other.html", "quorin://app", true, false, false},
       Verdict::Ignore},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decideNavigation(folder, c.request).verdict, c.want);
  }
  // An empty notice means the default Decision came back, that is Use without anything to log;
  // here pageOrigin matches.
  EXPECT_TRUE(decideAuthentication(folder, "quorin://app", "app", "r").notice.empty());

  MessageGate gate;
  std::string notice;
  // The address is a route, not the page's own address, so the flag is true only through
  // folderOrigin.
  gate.Committed("quorin://app/settings",
                 isOwnPage(folder, "quorin://app/settings", "quorin://app"));
  EXPECT_TRUE(gate.AdmitTop(notice));
  // The second commit replaces both the address and the flag, so the gate closes for the same
  // MessageGate that admitted messages just before.
  gate.Committed("quorin://evil/", isOwnPage(folder, "quorin://evil/", "quorin://evil"));
  EXPECT_FALSE(gate.AdmitTop(notice));
  EXPECT_EQ(notice, "Refused messages from 'quorin://evil/': it is not the application's page");
}

TEST(PagePolicyTest, LongAddressesAreShortenedInLogLines) {
  // The prefix has 20 characters, so the address has 220, well over the limit of 100.
  const std::string uri = "https://example.com/" + std::string(200, 'a');
  const Decision d =
      decideNavigation(kPolicy, {NavigationKind::NewWindow, uri, "", false, false, false});
  // The excerpt keeps the 20 characters of the prefix and 80 of the letters, then adds the dots
  // inside the quotes.
  EXPECT_EQ(d.notice, "Refused a new window for '" + uri.substr(0, 100) + "...'");
}

// An empty address is never the application's page, whatever the engine reports.
TEST(PagePolicyTest, NoAddressMatchesNothing) {
  // Every field is empty, so each comparison in isOwnPage would be "" against "" and succeed if
  // the empty checks were dropped.
  const PagePolicy none{"", {}, ""};
  EXPECT_FALSE(isOwnPage(none, "", ""));
  // Removing the fragment leaves "", the same text as the unset address.
  EXPECT_FALSE(isOwnPage(none, "#x", ""));
  EXPECT_FALSE(isAllowedOrigin(none, ""));
}

// A development server's origin counts as the application's page: any of its pages may be shown
// and reaches the backend; a neighbouring port or host is still a foreign page.
TEST(PagePolicyTest, ExtraOwnOriginIsTheApplicationsPage) {
  // Three initializers reach only as far as pageOrigin; ownOrigin is set by name below so that
  // folderOrigin, which stands before it, stays empty and cannot be what makes a row pass.
  PagePolicy dev{"http://127.0.0.1:5173/", {}, "http://127.0.0.1:5173"};
  dev.ownOrigin = "http://127.0.0.1:5173";
  using K = NavigationKind;
  struct Case {
    const char* uri;
    const char* origin;
    bool own;
  };
  // The first row already matches by address; the second differs in path and query and needs
  // ownOrigin. Origins are compared as whole texts, so port 5174 fails, and so does localhost,
  // although it usually names the same machine as 127.0.0.1.
  const Case cases[] = {
      {"http://127.0.0.1:5173/", "http://127.0.0.1:5173", true},
      {"http://127.0.0.1:5173/about?x=1", "http://127.0.0.1:5173", true},
      {"http://127.0.0.1:5174/", "http://127.0.0.1:5174", false},
      {"http://localhost:5173/", "http://localhost:5173", false},
      {"data:text/html,x", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(isOwnPage(dev, c.uri, c.origin), c.own);
    const Decision d =
        decideNavigation(dev, {K::MainDocument, c.uri, c.origin, false, false, false});
    // As a main document a page is either own or refused; there is no third outcome, so the
    // verdict follows directly from `own`.
    EXPECT_EQ(d.verdict, c.own ? Verdict::Use : Verdict::Ignore);
    // A new gate for each row, so that no address or logged state carries over from the row
    // before.
    MessageGate gate;
    gate.Committed(c.uri, isOwnPage(dev, c.uri, c.origin));
    std::string notice;
    EXPECT_EQ(gate.AdmitTop(notice), c.own);
  }
  // Without an extra own origin, an opaque page is not taken for one.
  EXPECT_FALSE(isOwnPage(kPolicy, "about:blank", ""));
}

// A script of events for a UserInput: "P" press, "R" release, "T" take (its result is recorded as
// 1 or 0), "+N" N milliseconds pass.
std::string RunInput(const std::string& script) {
  // Time stands still unless the script moves it, which makes the limits exact to the millisecond
  // and the test independent of the machine's speed.
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  // The clock captures `now` by reference, so each "+N" step below is seen by the next call on
  // `input`. A copy would stay at the starting time and no input would ever be too late.
  UserInput input([&now] { return now; });
  std::string taken;
  std::size_t at = 0;
  while (at < script.size()) {
    std::size_t end = script.find(' ', at);
    if (end == std::string::npos) end = script.size();
    const std::string step = script.substr(at, end - at);
    // Steps past the space. After the last step `at` is one beyond the size, which ends the loop:
    // in "P R T", of size 5, the T ends at 5 and `at` becomes 6.
    at = end + 1;
    if (step == "P") input.Pressed();
    if (step == "R") input.Released();
    if (step == "T") taken += input.Take() ? "1" : "0";
    if (step[0] == '+') now += std::chrono::milliseconds(std::stoi(step.substr(1)));
  }
  return taken;
}

// Each case plays a script through RunInput and compares one digit for each T, so "100" means that
// the first of three takes succeeded and the others did not.
TEST(UserInputTest, OneInputLetsOneAddressGoSoonAfter) {
  struct Case {
    const char* name;
    const char* script;
    const char* taken;
  };
  // unused_ is a flag and not a count, so three clicks in a row still give "10". In "P +1500 R
  // +1500 T" the take comes 3000 ms after the press but 1500 ms after the release, within the 2000
  // ms, and succeeds. In "P R +5000 T P T" the first take fails on age, then the new press sets a
  // fresh time and the second succeeds.
  const Case cases[] = {
      {"no input at all", "T T", "00"},
      {"a click lets one go", "P R T T T", "100"},
      {"a press alone", "P T", "1"},
      {"two clicks, two", "P R T P R T T", "110"},
      {"the release gives nothing new", "P R T R T", "10"},
      {"a release without a press", "R T", "0"},
      {"unused inputs do not add up", "P R P R P R T T", "10"},
      {"just in time", "P R +2000 T", "1"},
      {"too late", "P R +2001 T", "0"},
      {"counted from the release", "P +1500 R +1500 T", "1"},
      {"a later press renews a late one", "P R +5000 T P T", "01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunInput(c.script), c.taken);
  }
}

// Checks how withUserInput joins a decision with the input: which verdicts need a press, which
// spend it, and what an opening turns into without one. The clock does not move here, so age plays
// no part in the results.
TEST(UserInputTest, AnOpeningNeedsAnInputToTake) {
  auto now = std::chrono::steady_clock::time_point{};
  UserInput input([&now] { return now; });
  const Decision open{Verdict::Open,
                      "Opening 'https://example.com/' with the desktop's default application",
                      false};
  const Decision use{Verdict::Use, "", false};

  // No press has happened yet, and a Use verdict passes all the same because it needs none.
  EXPECT_EQ(withUserInput(use, input, "https://example.com/").verdict, Verdict::Use);
  // Take fails since nothing was pressed, and the opening is replaced by a refusal with a notice
  // of its own.
  const Decision without = withUserInput(open, input, "https://example.com/");
  EXPECT_EQ(without.verdict, Verdict::Ignore);
  EXPECT_TRUE(without.refused);
  EXPECT_EQ(without.notice,
            "Refused to open 'https://example.com/' with the desktop's default "
            "application: no input of the user goes with it");

  // This single press serves the three calls that follow: the Use decision leaves it, the first
  // opening takes it, and the second opening finds nothing left.
  input.Pressed();
  EXPECT_EQ(withUserInput(use, input, "https://example.com/").verdict, Verdict::Use)
      << "a decision that opens nothing leaves the input";
  const Decision with = withUserInput(open, input, "https://example.com/");
  EXPECT_EQ(with.verdict, Verdict::Open);
  EXPECT_EQ(with.notice, open.notice);
  EXPECT_EQ(withUserInput(open, input, "https://example.com/").verdict, Verdict::Ignore);
}

TEST(PagePolicyTest, OnlyTheApplicationsOriginsMayPrompt) {
  // Unlike kPolicy this page has a real origin, so the prompt can be allowed through pageOrigin as
  // well as through the list.
  const PagePolicy served{
      "https://app.example/index.html", {"https://trusted.example"}, "https://app.example"};
  struct Case {
    const char* name;
    // A reference, so rows can name either policy without copying it; both outlive the table.
    const PagePolicy& policy;
    const char* origin;
    const char* notice;  // empty: the engine's own dialog
  };
  const Case cases[] = {
      {"the page's own origin", served, "https://app.example", ""},
      {"an allowed origin", served, "https://trusted.example", ""},
      {"another port", served, "https://app.example:8443",
       "Refused the password prompt of 'host.example' (realm 'Staff only'): only the "
       "application's page and allowed origins may ask for one"},
      {"a remote server", kPolicy, "http://127.0.0.1:8080",
       "Refused the password prompt of 'host.example' (realm 'Staff only'): only the "
       "application's page and allowed origins may ask for one"},
      {"an opaque origin never matches a data: page", kPolicy, "",
       "Refused the password prompt of 'host.example' (realm 'Staff only'): only the "
       "application's page and allowed origins may ask for one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decision d = decideAuthentication(c.policy, c.origin, "host.example", "Staff only");
    EXPECT_EQ(d.notice, c.notice);
    // Reads the first character of the expected notice: it is the terminating zero for "", which
    // stands for Use, and any other text stands for Ignore.
    EXPECT_EQ(d.verdict, *c.notice ? Verdict::Ignore : Verdict::Use);
  }
}

// Follows one gate through several documents. The notice is cleared between steps because the gate
// writes it only on a document's first refusal and otherwise leaves the caller's text as it was.
TEST(MessageGateTest, RefusesOtherDocumentsOnceEach) {
  MessageGate gate;
  std::string notice;
  // own_ starts false, so messages that arrive before the first Committed are refused.
  EXPECT_FALSE(gate.AdmitTop(notice)) << "nothing has been shown yet";
  notice.clear();

  gate.Committed("data:text/html,app", true);
  EXPECT_TRUE(gate.AdmitTop(notice));
  EXPECT_EQ(notice, "");

  gate.Committed("about:blank", false);
  // The first call writes the notice and sets logged_; the other 99 are refused without touching
  // it.
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(gate.AdmitTop(notice));
  EXPECT_EQ(notice, "Refused messages from 'about:blank': it is not the application's page");
  notice.clear();
  // The origin is on the allowed list, but the document around the frame is not the application's
  // page, so it is refused. AdmitTop has already used up this document's log line, hence the empty
  // notice.
  EXPECT_FALSE(gate.AdmitFrame(kPolicy, "https://trusted.example", notice));
  EXPECT_EQ(notice, "") << "logged once for the document";

  // Committed resets logged_ without comparing addresses, so a reload counts as a new document.
  gate.Committed("about:blank", false);  // a new document of the same address is logged again
  EXPECT_FALSE(gate.AdmitTop(notice));
  EXPECT_NE(notice, "");
}

// The frame's origin is what varies here, inside a document that is the application's own; the
// test above covers an allowed origin inside a foreign one.
TEST(MessageGateTest, FramesNeedAnAllowedOriginInsideTheApplicationsPage) {
  MessageGate gate;
  gate.Committed("data:text/html,app", true);
  std::string notice;
  // An admitted message does not set logged_, so the refusal that follows can still write its
  // line.
  EXPECT_TRUE(gate.AdmitFrame(kPolicy, "https://trusted.example", notice));
  EXPECT_EQ(notice, "");
  // "null" is the text browsers use for an opaque origin, such as that of a sandboxed frame. It is
  // not empty, so it gets past that check in isAllowedOrigin and fails because the list does not
  // contain it.
  EXPECT_FALSE(gate.AdmitFrame(kPolicy, "null", notice));
  EXPECT_EQ(notice, "Refused messages from a frame of 'null' in 'data:text/html,app'");
}

}  // namespace
}  // namespace quorin::renderer::webview
