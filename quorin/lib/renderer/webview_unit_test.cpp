// The web-view renderer without a display: colour texts, script texts, excerpts, size clamping,
// and the operations that fail or refuse before any window work.

#include <gtest/gtest.h>

#include <cstdlib>

#include "quorin/lib/core/json.h"
#include "quorin/lib/renderer/colour.h"
#include "quorin/lib/renderer/page_scripts.h"
#include "quorin/lib/renderer/webview.h"
#include "quorin/testing/fake_app_config.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_ipc_manager.h"
#include "quorin/testing/ipc_answers.h"
#include "quorin/testing/log_capture.h"
#include "quorin/lib/renderer/window_size.h"

namespace quorin::renderer {
namespace {

// Percentages round to the nearest channel value while alpha is cut down: 50% of 255 is 127.5 and
// gives 128, yet alpha 0.5 gives 127 and 0.25 (63.75) gives 63. Three-digit hex doubles each
// digit, so #1A2 means 11 AA 22. Percentages above 100 that are accepted, such as 200%, end at
// 255.
TEST(ParseColour, AcceptedTexts) {
  struct Case {
    const char* text;
    RGBA want;
  } cases[] = {
      {"#131313", {0x13, 0x13, 0x13, 255}},     {"#fff", {255, 255, 255, 255}},
      {"#1A2", {0x11, 0xAA, 0x22, 255}},        {"#AbCdEf", {0xAB, 0xCD, 0xEF, 255}},
      {"rgb(1,2,3)", {1, 2, 3, 255}},           {"RGB( 10 , 20 ,30 )", {10, 20, 30, 255}},
      {"rgb(0,255,100)", {0, 255, 100, 255}},   {"rgb(50%,100%,0%)", {128, 255, 0, 255}},
      {"rgb(1%, 99%, 20%)", {3, 252, 51, 255}}, {"rgb(200%,150%,101%)", {255, 255, 255, 255}},
      {"rgba(1,2,3,0.5)", {1, 2, 3, 127}},      {"rgba(1,2,3, 0 )", {1, 2, 3, 0}},
      {"rgba(1,2,3,1)", {1, 2, 3, 255}},        {"rgba(10%,20%,30%,0.25)", {26, 51, 77, 63}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseColour(c.text);
    // The fatal check comes before got is dereferenced; it leaves the whole test, so later cases
    // do not run after a failure here.
    ASSERT_TRUE(got.has_value()) << got.error().message();
    // Unary plus promotes the channel to int, so a failure prints a number even when the channel
    // is a character type.
    EXPECT_EQ(+got->red, +c.want.red);
    EXPECT_EQ(+got->green, +c.want.green);
    EXPECT_EQ(+got->blue, +c.want.blue);
    EXPECT_EQ(+got->alpha, +c.want.alpha);
  }
}

TEST(ParseColour, RejectedTexts) {
  // Spaces are allowed inside the parentheses but not around the text or before the opening one.
  // Leading zeros, and percentages mixed with plain numbers, are refused. Alpha as 1.0, .5 or 0.
  // fails although 1, 0 and 0.5 pass, and 256% fails although 200% is accepted.
  const char* cases[] = {
      "",
      "#ab",
      "#12",
      "red",
      "#1234",
      "#12345g",
      "#1234567",
      " #fff",
      "rgb(1,2)",
      "rgb(1,2,3",
      "rgb(1,2,3) ",
      "rgb(01,2,3)",
      "rgb(256,0,0)",
      "rgb(1%,2,3)",
      "rgb(-1,2,3)",
      "rgb(1.5,2,3)",
      "rgb (1,2,3)",
      "rgba(1,2,3)",
      "rgba(1,2,3,1.0)",
      "rgba(1,2,3,.5)",
      "rgba(1,2,3,0.)",
      "rgba(1,2,3,2)",
      "rgb(1,2,3,0.5)",
      "hsl(1,2%,3%)",
      "rgb(256%,0%,0%)",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto got = ParseColour(text);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message(), "Parsing of color failed, Bad Color");
  }
}

// Each source character is escaped once. The two characters \' become four, \\\'; escaping quotes
// first and backslashes afterwards would double the added backslash and let the quote end the
// literal. Double quotes stay as they are, since the page scripts wrap their text in single
// quotes.
TEST(EscapeJS, Table) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"", ""},
      {"plain \"double\" <b>", "plain \"double\" <b>"},
      {"it's", "it\\'s"},
      {"a\\b", "a\\\\b"},
      {"line\nfeed\r", "line\\nfeed\\r"},
      {"\\'", "\\\\\\'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(escapeJS(c.text), c.want);
  }
}

TEST(Excerpt, CutsAfter45Characters) {
  const std::string fifty = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  // Guards the fixture itself: the cut expected below is right only for a text longer than 45.
  ASSERT_EQ(fifty.size(), 50u);
  EXPECT_EQ(excerpt(fifty), "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHI...");
  EXPECT_EQ(excerpt(fifty.substr(0, 45)), "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHI");
  EXPECT_EQ(excerpt(""), "");
  // 30 two-byte characters are 60 bytes: all 30 are kept, and the text counts as long.
  std::string accents;
  for (int i = 0; i < 30; ++i) accents += "\xc3\xa9";
  EXPECT_EQ(excerpt(accents), accents + "...");
}

TEST(PageScripts, Texts) {
  EXPECT_EQ(bindingScript("main.basic"), "window.quorin._.NewBinding('main.basic');");
  EXPECT_EQ(callbackScript("7b7d"), "window.quorin._.Callback('7b7d');");
  // addScriptScript takes text that is already escaped and inserts it unchanged, unlike
  // notifyScript, which escapes the event name itself.
  EXPECT_EQ(addScriptScript("it\\'s", "syncjs:1:2"), "quorin._.AddScript('it\\'s', 'syncjs:1:2')");
  // Event data is encoded twice: Write gives [1,2], then Quote turns that into a string literal,
  // which notifyScript inserts without adding quotes of its own.
  auto data = json::Write(Value(List{1, 2}));
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(notifyScript("x", json::Quote(*data)), "window.quorin._.Notify('x',\"[1,2]\")");
  // A name that would end the string early, or break the line, is escaped.
  EXPECT_EQ(notifyScript("it's\\\n", "\"[]\""), "window.quorin._.Notify('it\\'s\\\\\\n',\"[]\")");
}

TEST(BatchScript, EachScriptGuardedInOrder) {
  // Every script has its own try block, so one that throws does not stop those after it.
  EXPECT_EQ(batchScript({"a();", "b()"}), "try{a();}catch(e){}\ntry{b()}catch(e){}\n");
  EXPECT_EQ(batchScript({}), "");
}

// Answers in a row share one guarded text, in their places among the other scripts.
TEST(BatchScript, AnswersInARowGoAsOneText) {
  // The empty second answer survives as the nothing after the comma in '7b7d,'. The call a() ends
  // the run, so 22 starts a new Callbacks call instead of moving ahead of it; a lone answer uses
  // the same form.
  EXPECT_EQ(batchScript({callbackScript("7b7d"), callbackScript(""), "a()", callbackScript("22")}),
            "try{window.quorin._.Callbacks('7b7d,')}catch(e){}\n"
            "try{a()}catch(e){}\n"
            "try{window.quorin._.Callbacks('22')}catch(e){}\n");
}

// Only scripts that cannot break the shared script text may join a batch.
TEST(BatchScript, WhatMayJoin) {
  // A response joins when it is empty or hex digits. An event name may also hold quotes,
  // backslashes and line breaks, which notifyScript escapes, but not a NUL or malformed UTF-8. A
  // syntax error would defeat the try blocks, because the whole batch is parsed before any of it
  // runs. The NUL case passes its length, 3, as the string would otherwise stop after the a.
  struct Case {
    std::string text;
    bool response, eventName;
  } cases[] = {
      {"", true, true},
      {"7b7d0aFF", true, true},
      {"7b'", false, true},
      {"7b\\", false, true},
      {"7b\n7d", false, true},
      {"it's\n\\q", false, true},
      {"caf\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x98\x80", false, true},
      {std::string("a\0b", 3), false, false},
      {"\xff", false, false},
      {"\xc3", false, false},              // cut short
      {"\xc0\xaf", false, false},          // overlong
      {"\xed\xa0\x80", false, false},      // surrogate
      {"\xf4\x90\x80\x80", false, false},  // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    // PrintToString keeps the trace readable for cases with control or malformed bytes.
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(batchableResponse(c.text), c.response);
    EXPECT_EQ(batchableEventName(c.text), c.eventName);
  }
}

// A limit with one side at -1 is ignored whole: minimum 600 by -1 leaves 500x400 alone. In the
// last case 100x100 rises to 900x900, then drops to 800x800 with both flags true, so minimumSet
// does not promise that the final size meets the minimum.
TEST(ClampSize, Table) {
  struct Case {
    int w, h, minW, minH, maxW, maxH;
    WindowSize want;
  } cases[] = {
      {1024, 768, -1, -1, -1, -1, {1024, 768, false, false}},
      {500, 400, 600, 450, -1, -1, {600, 450, true, false}},
      {900, 700, -1, -1, 800, 600, {800, 600, false, true}},
      {500, 400, 600, -1, -1, -1, {500, 400, false, false}},
      {500, 400, -1, -1, 800, -1, {500, 400, false, false}},
      // The maximum wins over a larger minimum, being applied last.
      {100, 100, 900, 900, 800, 800, {800, 800, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    // The comparison covers the two flags as well as the size.
    EXPECT_EQ(clampSize(c.w, c.h, c.minW, c.minH, c.maxW, c.maxH), c.want);
  }
}

class NoDisplayTest : public ::testing::Test {
 protected:
  // Runs after the members, renderer_ included, are constructed but before the test body calls
  // Initialise. The variables stay unset for the rest of the process.
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  // Members are destroyed in reverse order, so renderer_ goes first, while the configuration and
  // fakes whose addresses Initialise received still exist, and the log capture goes last.
  quorin::testing::LogCapture log_{"debug"};
  quorin::testing::FakeAppConfig config_;
  quorin::testing::FakeEventManager events_;
  quorin::testing::FakeIPCManager ipc_;
  WebView renderer_{"/* runtime */"};
};

TEST_F(NoDisplayTest, InitialiseReportsTheMissingDisplay) {
  Error err = renderer_.Initialise(&config_, &ipc_, &events_);
  EXPECT_EQ(err.message(), "cannot open a window: no display");
  // The renderer is bound to the dispatcher even though Initialise fails, so binding must stay
  // ahead of the display check.
  EXPECT_EQ(ipc_.renderer(), &renderer_);
  EXPECT_EQ(log_.Count("Initialised"), 0);
}

// Initialise is not called here: both operations must give their answers without a configuration
// or a window, and a valid colour is no error in that state.
TEST_F(NoDisplayTest, NilEventAndBadColourAreErrors) {
  EXPECT_EQ(renderer_.NotifyEvent(nullptr).message(), "Sent nil event to renderer.WebView");
  EXPECT_EQ(log_.Count("level=error msg=\"[WebView] Sent nil event to renderer.WebView\""), 1);
  EXPECT_EQ(renderer_.SetColour("#12").message(), "Parsing of color failed, Bad Color");
  EXPECT_FALSE(renderer_.SetColour("rgb(1,2,3)"));
}

TEST_F(NoDisplayTest, GuardsRefuseWithWarnings) {
  (void)renderer_.Initialise(&config_, &ipc_, &events_);  // keeps the configuration
  renderer_.SetMinSize(1, 1);
  renderer_.SetMaxSize(1, 1);
  renderer_.Fullscreen();
  renderer_.UnFullscreen();
  // Exactly one warning per operation: each was called once above and refused because the window
  // is not resizable.
  for (const char* op : {"SetMinSize", "SetMaxSize", "Fullscreen", "UnFullscreen"}) {
    SCOPED_TRACE(op);
    EXPECT_EQ(log_.Count(std::string("level=warning msg=\"[WebView] Cannot call ") + op +
                         "() - App.Resizable = false\""),
              1);
  }
  // Changed through the test's own object after Initialise, so the renderer has to read the
  // setting at each call rather than keep an earlier copy.
  config_.resizable = true;
  renderer_.Fullscreen();
  renderer_.SetMaxSize(800, 600);
  renderer_.Fullscreen();
  renderer_.UnFullscreen();
  // Of the two Fullscreen calls since the change, the one after SetMaxSize(800, 600) is refused. A
  // count of 2 would mean that the refused SetMaxSize(1, 1) had still recorded a maximum.
  EXPECT_EQ(log_.Count("level=warning msg=\"[WebView] Cannot call Fullscreen() - Maximum size of "
                       "window set\""),
            1);
  // Counts run over the whole test, so 1 shows that the second UnFullscreen passed although a
  // maximum was set.
  EXPECT_EQ(log_.Count("Cannot call UnFullscreen()"), 1) << "only the earlier refusal";
}

}  // namespace
}  // namespace quorin::renderer
