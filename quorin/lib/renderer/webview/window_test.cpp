// Real windows under a (virtual) display: posting work, evaluation, page messages, stylesheets,
// size and dialogs, all through the window contract.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quorin/lib/core/task.h"
#include "quorin/lib/core/waiting.h"
#include "quorin/lib/renderer/webview/webview.h"
#include "quorin/testing/escape_dialog.h"

namespace quorin::renderer::webview {
namespace {

using namespace std::chrono_literals;

// The window gives the page its channel, window.external, before the page's first script.
const char* kTestPage =
    "data:text/html,<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
    "<body><div id='marker'></div></body></html>";

// Bounds a run: after the limit it posts `onTimeout` to the main thread, unless cancelled first.
class Watchdog {
 public:
  Watchdog(WebView& window, std::chrono::milliseconds limit, std::function<void()> onTimeout)
      : thread_([this, &window, limit, onTimeout] {
          std::unique_lock lock(mu_);
          if (!cv_.wait_for(lock, limit, [&] { return cancelled_; })) window.Dispatch(onTimeout);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mu_);
      cancelled_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool cancelled_ = false;
  std::thread thread_;
};

class WindowTest : public ::testing::Test {
 protected:
  // File choosers store their settings; keep them in memory rather than in a user database.
  static void SetUpTestSuite() { setenv("GSETTINGS_BACKEND", "memory", 0); }

  void Open(WindowSettings settings, bool builtInPage = false) {
    if (settings.Address.empty() && !builtInPage) settings.Address = kTestPage;
    settings.OnNotice = [this](bool, const std::string& line) { notices_.push_back(line); };
    settings.OnExternalInvoke = [this](WebView* window, const std::string& data) {
      EXPECT_EQ(window, window_.get());
      messages_.push_back(data);  // main thread only
      if (onMessage_) onMessage_(data);
    };
    auto window = NewWebview(std::move(settings));
    ASSERT_TRUE(window.has_value()) << window.error().message();
    window_ = std::move(*window);
    messages_.clear();
    notices_.clear();
  }

  // Runs until a posted function or a message handler terminates the loop, within 10 s.
  void RunBounded() {
    auto fired = std::make_shared<bool>(false);
    {
      Watchdog watchdog(*window_, 10s, [fired, w = window_.get()] {
        *fired = true;
        w->Terminate();
      });
      window_->Run();
    }
    EXPECT_FALSE(*fired) << "the loop had to be ended by the watchdog";
  }

  // Iterates the loop until `done` holds, within 10 s; the window stays usable.
  bool RunUntil(const std::function<bool()>& done) {
    auto fired = std::make_shared<bool>(false);
    Watchdog watchdog(*window_, 10s, [fired] { *fired = true; });
    while (!done() && !*fired && window_->Loop(true)) {
    }
    return done();
  }

  // Evaluates `js`, which posts one message, and returns that message.
  std::string Ask(const std::string& js) {
    std::size_t before = messages_.size();
    window_->Dispatch([this, js] { window_->Eval(js, {}); });
    if (!RunUntil([&] { return messages_.size() > before; })) return "<no message>";
    return messages_[before];
  }

  std::unique_ptr<WebView> window_;
  std::vector<std::string> messages_;
  std::vector<std::string> notices_;  // the page policy's log lines; main thread only
  std::function<void(const std::string&)> onMessage_;  // also run for each page message
};

TEST_F(WindowTest, PostedWorkFromTwoThreadsRunsOnceEachInOrder) {
  Open({});
  constexpr int kPosts = 300;
  std::vector<int> ran[2];  // touched only by posted functions, on the main thread
  std::thread helper([&] {
    std::thread posters[2];
    for (int t = 0; t < 2; ++t) {
      posters[t] = std::thread([&, t] {
        for (int i = 0; i < kPosts; ++i) window_->Dispatch([&, t, i] { ran[t].push_back(i); });
      });
    }
    for (auto& p : posters) p.join();
    window_->Dispatch([&] { window_->Terminate(); });
  });
  RunBounded();
  helper.join();
  for (int t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(ran[t].size(), std::size_t{kPosts});
    for (int i = 0; i < kPosts; ++i) ASSERT_EQ(ran[t][i], i);
  }
}

TEST_F(WindowTest, DispatchOnTheMainThreadRunsLaterNotInline) {
  Open({});
  std::vector<std::string> order;
  window_->Dispatch([&] {
    window_->Dispatch([&] {
      order.push_back("second");
      window_->Terminate();
    });
    order.push_back("first returned");
  });
  EXPECT_TRUE(order.empty());
  RunBounded();
  EXPECT_EQ(order, (std::vector<std::string>{"first returned", "second"}));
}

TEST_F(WindowTest, EvalBeforeTheLoadIsHeldUntilTheLoad) {
  Open({});
  // Not inside Run, and the page has not loaded: the script waits for it, the call does not.
  bool done = false;
  window_->Eval("window.external.invoke('marker:' + !!document.getElementById('marker'))",
                [&] { done = true; });
  EXPECT_FALSE(done);
  ASSERT_TRUE(RunUntil([&] { return done && !messages_.empty(); }));
  EXPECT_EQ(messages_[0], "marker:true");
}

// The main thread never waits for the page: a slow script is handed over and the call returns;
// its `done` comes once it has run, and posted work runs meanwhile.
TEST_F(WindowTest, EvalNeverWaitsForTheScript) {
  Open({});
  ASSERT_EQ(Ask("window.external.invoke('loaded')"), "loaded");
  messages_.clear();
  bool done = false, returned = false, workRan = false;
  window_->Dispatch([&] {
    window_->Eval("var t=Date.now();while(Date.now()-t<300){};window.external.invoke('slow')", [&] {
      EXPECT_EQ(messages_, std::vector<std::string>{"slow"});
      done = true;
    });
    returned = true;
    EXPECT_TRUE(messages_.empty());
    window_->Dispatch([&] { workRan = true; });
  });
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_TRUE(returned);
  EXPECT_TRUE(workRan);
}

// Scripts and stylesheets run in the order given, none waited for, and one that throws stops
// none of the others; each `done` comes in that order.
TEST_F(WindowTest, ScriptsRunInTheOrderGiven) {
  Open({});
  ASSERT_EQ(Ask("window.external.invoke('loaded')"), "loaded");
  messages_.clear();
  const std::string slow = "var t=Date.now();while(Date.now()-t<200){};";
  std::vector<int> finished;
  window_->Dispatch([&] {
    window_->Eval(slow + "window.external.invoke('1')", [&] { finished.push_back(1); });
    window_->Eval("throw new Error('no')", [&] { finished.push_back(2); });
    window_->InjectCSS("#marker{order:7}", [&] { finished.push_back(3); });
    window_->Eval("window.external.invoke('2:' + getComputedStyle(marker).order)",
                  [&] { finished.push_back(4); });
    window_->Dispatch(
        [&] { window_->Eval("window.external.invoke('3')", [&] { finished.push_back(5); }); });
  });
  ASSERT_TRUE(RunUntil([&] { return finished.size() == 5; }));
  EXPECT_EQ(messages_, (std::vector<std::string>{"1", "2:7", "3"}));
  EXPECT_EQ(finished, (std::vector<int>{1, 2, 3, 4, 5}));
}

// A new document of the page (after another took the main frame) is reported; scripts meant for
// the old one never run in the new one: they ran before it came, or are dropped.
TEST_F(WindowTest, ANewDocumentOfThePageIsReportedAndGetsNoOldScripts) {
  std::vector<std::string> timeline;  // page events and messages, main thread only
  WindowSettings settings;
  settings.OnPage = [&](const PageEvent& e) {
    timeline.push_back("page " + std::to_string(static_cast<int>(e.kind)) +
                       (e.first ? " first" : "") + (e.reason.empty() ? "" : " " + e.reason));
  };
  Open(settings);
  onMessage_ = [&](const std::string& text) { timeline.push_back(text); };
  ASSERT_EQ(Ask("window.external.invoke('loaded')"), "loaded");
  int done = 0;
  window_->Dispatch([&] {
    window_->Eval("location.href = 'about:blank'", {});
    for (int i = 0; i < 20; ++i) window_->Eval("window.external.invoke('old')", [&] { ++done; });
  });
  ASSERT_TRUE(
      RunUntil([&] { return timeline.size() >= 3 && timeline.back() == "page 0 replaced"; }));
  ASSERT_TRUE(RunUntil([&] { return done == 20; }));
  EXPECT_EQ(Ask("window.external.invoke('new')"), "new");
  EXPECT_EQ(timeline.front(), "page 0 first");
  const auto restarted = std::find(timeline.begin(), timeline.end(), "page 0 replaced");
  EXPECT_EQ(std::vector<std::string>(restarted + 1, timeline.end()),
            std::vector<std::string>{"new"});
}

// Work posted from another thread while the window handles a page message runs when the handler
// returns: the window counts on that and adds no idle source for it.
TEST_F(WindowTest, WorkPostedWhileAPageMessageIsHandledRuns) {
  Open({});
  ASSERT_EQ(Ask("window.external.invoke('loaded')"), "loaded");
  std::atomic<int> posted = 0;
  int ran = 0;
  onMessage_ = [&](const std::string&) {
    std::thread([&] {
      window_->Dispatch([&] { ++ran; });
      ++posted;
    }).join();
  };
  // Sent by the page on its own, so that the message arrives in the main loop itself, not inside
  // the run of posted work that a later post would join.
  window_->Dispatch([this] {
    window_->Eval(
        "setTimeout(function(){window.external.invoke('a')},50);"
        "setTimeout(function(){window.external.invoke('b')},100)",
        {});
  });
  // Bounded without posting: a function posted behind a stuck one would be stuck too.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (ran < 2 && std::chrono::steady_clock::now() < until) window_->Loop(false);
  EXPECT_EQ(posted, 2);
  EXPECT_EQ(ran, 2);
}

// A page message whose handling starts a task: the task's answer, posted at once or a little
// later, runs on the main thread whether or not the window waits awake for it (waiting.h).
TEST_F(WindowTest, AnswersOfTasksRunWithAndWithoutWaitingAwake) {
  const Waiting defaults = CurrentWaiting();
  const struct {
    const char* name;
    std::chrono::microseconds here, loop;
    std::chrono::milliseconds taskTakes;
  } cases[] = {
      {"no wait, quick", 0us, 0us, 0ms},
      {"no wait, slow", 0us, 0us, 5ms},
      {"waits awake, quick", 30us, 100us, 0ms},
      {"waits awake, slow", 30us, 100us, 5ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Waiting waiting = defaults;
    waiting.answerPatienceHere = c.here;
    waiting.answerPatience = c.loop;
    SetWaiting(waiting);
    Open({});
    ASSERT_EQ(Ask("window.external.invoke('loaded')"), "loaded");
    auto ran = std::make_shared<std::atomic<int>>(0);
    onMessage_ = [this, ran, takes = c.taskTakes](const std::string&) {
      Go([w = window_.get(), ran, takes] {
        std::this_thread::sleep_for(takes);
        w->Dispatch([ran] { ++*ran; });
      });
    };
    window_->Dispatch([this] {
      window_->Eval(
          "for (let i = 0; i < 3; i++) setTimeout(() => window.external.invoke('a'), 20 * i)", {});
    });
    EXPECT_TRUE(RunUntil([&] { return ran->load() == 3; }));
    onMessage_ = nullptr;
    window_.reset();
  }
  SetWaiting(defaults);
}

TEST_F(WindowTest, InjectedStylesheetArrivesIntact) {
  Open({});
  const std::string css = "a{content:'<x>'}\tb{content:\"\\201C\"} /* caf\xc3\xa9 */";
  window_->Dispatch([&] { window_->InjectCSS(css, {}); });
  std::string got =
      Ask("var s=document.querySelectorAll('style');var n=s[s.length-1];"
          "window.external.invoke(n.getAttribute('type')+'|'+(n.parentNode===document.head)+'|'+"
          "n.textContent)");
  EXPECT_EQ(got, "text/css|true|a{content:'<x>'}\tb{content:\"\\201C\"} /* caf\xc3\xa9 */");
}

// Non-ASCII text of a stylesheet reaches the page as the characters written, as the style
// engine reads it: the generated content of a pseudo-element.
TEST_F(WindowTest, NonASCIIStylesheetTextReadsBackExactly) {
  Open({});
  const std::string text =
      "\xc3\xa9 \xe2\x86\x92 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \\\"<&>";
  window_->Dispatch([&] {
    window_->InjectCSS(
        "#marker::before{content:'" + text + "';font-family:'Caf\xc3\xa9 Sans',serif}", {});
  });
  const std::string got =
      Ask("var m=document.getElementById('marker');var st=getComputedStyle(m,'::before');"
          "window.external.invoke(st.content+'|'+st.fontFamily)");
  // The computed content is the string serialised in double quotes, with \ and " escaped. The
  // font's name comes back quoted (WebKit 2.50) or, as a valid identifier, bare (2.54 and later).
  const std::string content =
      "\"\xc3\xa9 \xe2\x86\x92 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \\\"<&>\"";
  EXPECT_TRUE(got == content + "|\"Caf\xc3\xa9 Sans\", serif" ||
              got == content + "|Caf\xc3\xa9 Sans, serif")
      << got;
}

TEST_F(WindowTest, WindowHasTheConfiguredOrDefaultSize) {
  struct Case {
    int width, height;
    bool resizable;
    std::string want;
  } cases[] = {{400, 300, false, "400x300"}, {0, 0, false, "640x480"}, {500, 350, true, "500x350"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    WindowSettings settings;
    settings.Width = c.width;
    settings.Height = c.height;
    settings.Resizable = c.resizable;
    Open(settings);
    EXPECT_EQ(Ask("window.external.invoke(window.innerWidth+'x'+window.innerHeight)"), c.want);
  }
}

TEST_F(WindowTest, PageMessagesArriveWhole) {
  using namespace std::string_literals;
  Open({});
  struct Case {
    const char* name;
    const char* js;  // the posted text, as a script literal
    std::string want;
  };
  const Case cases[] = {
      {"plain", "'{\"type\":\"log\"}'", R"({"type":"log"})"},
      {"empty", "''", ""},
      {"NUL inside", "'a\\u0000b'", "a\0b"s},
      {"NUL first and last", "'\\u0000x\\u0000'", "\0x\0"s},
      {"after a complete message", "'{}\\u0000{\"type\":\"call\"}'", "{}\0{\"type\":\"call\"}"s},
      {"non-ASCII", "'h\\u00e9 \\u20ac \\ud83d\\ude00'", "h\u00e9 \u20ac \U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ask(std::string("window.external.invoke(") + c.js + ")"), c.want);
  }
}

// The engine choices a window may be given each leave its page working: drawn without the GPU
// (the default) or with it, and in a web context of its own when its memory is limited.
TEST_F(WindowTest, PageAnswersUnderEachEngineChoice) {
  const struct {
    const char* name;
    bool gpu;
    int memoryLimitMiB;
  } cases[] = {{"default", false, 0}, {"GPU asked for", true, 0}, {"memory limit", false, 512}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSettings settings;
    settings.HardwareAcceleration = c.gpu;
    settings.WebProcessMemoryLimitMiB = c.memoryLimitMiB;
    Open(std::move(settings));
    EXPECT_EQ(Ask("window.external.invoke('here')"), "here");
    window_.reset();
  }
}

// Texts posted in one turn cross together; each still arrives alone, in the order posted, and
// the texts that cross alone (a value that is not a text, a NUL, a lone surrogate, which the
// engine's UTF-8 form ends at, a long text) keep their places among them and cut off no other.
TEST_F(WindowTest, MessagesOfOneTurnArriveAloneAndInOrder) {
  Open({});
  const std::size_t before = messages_.size();
  window_->Dispatch([this] {
    window_->Eval(
        "for (var i = 0; i < 500; i++) window.external.invoke('m' + i);"
        "window.external.invoke(7); window.external.invoke('a\\u0000b');"
        "window.external.invoke('after nul'); window.external.invoke('x\\ud800y');"
        "window.external.invoke('\\u00e9\\ud83d\\ude42'); window.external.invoke('');"
        "window.external.invoke('L'.repeat(70000)); window.external.invoke('after long');"
        "for (var j = 0; j < 20; j++) window.external.invoke(j + 'J'.repeat(60000));"
        "window.external.invoke(undefined); window.external.invoke('last');",
        {});
  });
  std::vector<std::string> want;
  for (int i = 0; i < 500; ++i) want.push_back("m" + std::to_string(i));
  want.insert(want.end(), {"7", std::string("a\0b", 3), "after nul", "x", "\u00e9\U0001F642", "",
                           std::string(70000, 'L'), "after long"});
  // More than one crossing holds: those that would pass its length go in the next.
  for (int j = 0; j < 20; ++j) want.push_back(std::to_string(j) + std::string(60000, 'J'));
  want.insert(want.end(), {"undefined", "last"});
  ASSERT_TRUE(RunUntil([&] { return messages_.size() >= before + want.size(); }));
  EXPECT_EQ(std::vector<std::string>(messages_.begin() + before, messages_.end()), want);
}

TEST_F(WindowTest, EmptyAddressShowsTheBuiltInPage) {
  Open({}, /*builtInPage=*/true);
  EXPECT_EQ(Ask("window.external.invoke(document.title + '|' + "
                "document.documentElement.lang + '|' + document.body.innerHTML)"),
            "|en|<div id=\"app\"></div><script type=\"text/javascript\"></script>\n");
}

// A document that comes without an answer from anywhere (about:blank) is not refused on the way
// in; once shown, it is replaced by the application's page, which talks again.
TEST_F(WindowTest, AnotherDocumentInTheMainFrameMakesWayForTheApplicationsPage) {
  WindowSettings settings;
  settings.Address =
      "data:text/html,<!DOCTYPE html><html><body><script>window.external.invoke('page "
      "loaded')</script></body></html>";
  Open(settings);
  ASSERT_TRUE(RunUntil([&] { return messages_.size() == 1; }));
  window_->Dispatch([this] { window_->Eval("location.href = 'about:blank'", {}); });
  ASSERT_TRUE(RunUntil([&] { return messages_.size() == 2; }));
  EXPECT_EQ(messages_, (std::vector<std::string>{"page loaded", "page loaded"}));
  EXPECT_NE(std::find(notices_.begin(), notices_.end(),
                      "Refused 'about:blank' in the main frame: showing the application's page "
                      "again"),
            notices_.end());
  EXPECT_EQ(Ask("window.external.invoke('still here')"), "still here");
}

// A page that is a folder of files (tests/assets), as a front-end build writes one: the page checks
// for itself what such builds rely on. Its routes are the application's page too; another host of
// the scheme is not.
TEST_F(WindowTest, AFolderOfFilesIsServedAsAWebServerWould) {
  WindowSettings settings;
  settings.Files =
      files::NewSite(QUORIN_TEST_SITE, nullptr,
                     {true, "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"});
  Open(settings);
  // The engine may report the load before the page's modules have run.
  const std::string results =
      Ask("(function report() {"
          "  if (!window.checks) return window.addEventListener('checks', report, {once: true});"
          "  window.checks.then(r => window.external.invoke(JSON.stringify(r)));"
          "})()");
  for (const std::string check :
       {"module", "dynamicImport", "image", "font", "json", "xhr", "streamingWasm", "notFound",
        "range", "largeFile", "secureContext", "escapes", "historyRoute", "historyState",
        "securityPolicy", "origin"}) {
    SCOPED_TRACE(check);
    EXPECT_NE(results.find("\"" + check + "\":true"), std::string::npos) << results;
  }

  window_->Dispatch([this] { window_->Eval("location.href = '/settings/profile'", {}); });
  ASSERT_TRUE(RunUntil(
      [&] { return Ask("window.external.invoke(location.pathname)") == "/settings/profile"; }));
  window_->Dispatch([this] { window_->Eval("location.href = 'quorin://elsewhere/'", {}); });
  ASSERT_TRUE(RunUntil([&] {
    return std::find(notices_.begin(), notices_.end(),
                     "Refused navigation to 'quorin://elsewhere/': scheme 'quorin' is not "
                     "allowed") != notices_.end();
  }));
  EXPECT_EQ(Ask("window.external.invoke(location.pathname)"), "/settings/profile");
}

TEST_F(WindowTest, TerminateEndsRunAfterTheCurrentIteration) {
  Open({});
  bool after = false;
  window_->Dispatch([&] { window_->Terminate(); });
  window_->Dispatch([&] { after = true; });
  RunBounded();
  // Both came in one burst, drained in one iteration.
  EXPECT_TRUE(after);
  EXPECT_FALSE(window_->Loop(false));
}

TEST_F(WindowTest, CancelledDialogsReturnEmptyText) {
  Open({});
  struct Case {
    DialogType type;
    int flags;
    std::string title;
  } cases[] = {{DialogOpen, 0, "quorin open test"},
               {DialogOpen, PickFolder, "quorin folder test"},
               {DialogSave, 0, "quorin save test"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    std::atomic<bool> done = false;
    std::string result = "<not run>";
    std::thread closer = quorin::testing::EscapeDialog(c.title, done);
    window_->Dispatch([&] {
      result = window_->Dialog(c.type, c.flags, c.title, "details", "*.png,*.jpg");
      done = true;
    });
    bool closed = RunUntil([&] { return done.load(); });
    done = true;
    closer.join();
    ASSERT_TRUE(closed) << "the dialog was not closed";
    EXPECT_EQ(result, "");
  }
}

// Ending the window (a close, a signal) while a dialog waits for the user ends the dialog too.
TEST_F(WindowTest, TerminateEndsAnOpenDialog) {
  Open({});
  std::string result = "<not run>";
  window_->Dispatch(
      [&] { result = window_->Dialog(DialogOpen, 0, "quorin terminate test", "", ""); });
  std::thread closer([&] {
    // The dialog is up once xdotool sees it; Terminate then runs inside the dialog's loop.
    std::system(
        "timeout 8 xdotool search --sync --onlyvisible --name 'quorin terminate test' "
        ">/dev/null 2>&1");
    window_->Dispatch([&] { window_->Terminate(); });
  });
  RunBounded();
  closer.join();
  EXPECT_EQ(result, "");
}

TEST_F(WindowTest, UnknownDialogTypeShowsNothing) {
  Open({});
  EXPECT_EQ(window_->Dialog(7, 0, "nothing", "", ""), "");
}

}  // namespace
}  // namespace quorin::renderer::webview
