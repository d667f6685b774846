#include "quorin/runtime/runtime.h"

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "quorin/lib/logger/log.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/log_capture.h"
#include "quorin/testing/recorder.h"

namespace quorin::runtime {
namespace {

using testing::FakeEventManager;
using testing::FakeRenderer;

class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeTest() { renderer_.answer = "/chosen/path"; }

  // The fakes are declared before the record, so they are built first and destroyed last, as the
  // record keeps pointers to them.
  FakeEventManager events_;
  FakeRenderer renderer_;
  std::unique_ptr<Runtime> rt_ = NewRuntime(&events_, &renderer_);
};

TEST_F(RuntimeTest, DialogsCompleteTitleAndCleanFilter) {
  struct Case {
    const char* name;
    std::function<std::string(const Dialog&)> call;
    const char* want;
  };
  const Case cases[] = {
      {"file without parameters", [](const Dialog& d) { return d.SelectFile(); },
       "SelectFile(Select File|)"},
      {"file with title", [](const Dialog& d) { return d.SelectFile("Pick"); },
       "SelectFile(Pick|)"},
      {"file with filter", [](const Dialog& d) { return d.SelectFile("Pick", "*.png, *.jpg"); },
       "SelectFile(Pick|*.png,*.jpg)"},
      {"only spaces go", [](const Dialog& d) { return d.SelectFile("Pick", " *.a ,\t*.b "); },
       "SelectFile(Pick|*.a,\t*.b)"},
      {"extra parameters ignored",
       [](const Dialog& d) { return d.SelectFile("Pick", "*.txt", "extra"); },
       "SelectFile(Pick|*.txt)"},
      {"save without parameters", [](const Dialog& d) { return d.SelectSaveFile(); },
       "SelectSaveFile(Select Save|)"},
      {"save with filter",
       [](const Dialog& d) { return d.SelectSaveFile(std::string("Save as"), "*.md, *.txt"); },
       "SelectSaveFile(Save as|*.md,*.txt)"},
      {"directory", [](const Dialog& d) { return d.SelectDirectory(); }, "SelectDirectory()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    renderer_.ClearCalls();
    EXPECT_EQ(c.call(rt_->Dialog), "/chosen/path");
    EXPECT_EQ(renderer_.calls(), std::vector<std::string>{c.want});
  }
}

TEST_F(RuntimeTest, WindowForwardsToTheRenderer) {
  renderer_.colour_error = Error("bad colour");
  EXPECT_EQ(rt_->Window.SetColour("#131313"), Error("bad colour"));
  rt_->Window.SetMinSize(100, 200);
  rt_->Window.SetMaxSize(300, 400);
  rt_->Window.Fullscreen();
  rt_->Window.UnFullscreen();
  rt_->Window.SetTitle("Marbleway");
  rt_->Window.Close();
  EXPECT_EQ(renderer_.calls(),
            (std::vector<std::string>{"SetColour(#131313)", "SetMinSize(100,200)",
                                      "SetMaxSize(300,400)", "Fullscreen()", "UnFullscreen()",
                                      "SetTitle(Marbleway)", "Close()"}));
}

TEST_F(RuntimeTest, EventsConvertDataAndForwardSubscriptions) {
  rt_->Events.Emit("none");
  rt_->Events.Emit("mixed", 1, "two", true, 2.5, std::vector<int>{3, 4});
  rt_->Events.Emit("as list", List{1, "x"});
  EXPECT_EQ(events_.emitted(), (std::vector<FakeEventManager::Emitted>{
                                   {"none", {}},
                                   {"mixed", {1, "two", true, 2.5, List{3, 4}}},
                                   {"as list", {1, "x"}},
                               }));

  std::vector<std::string> got;
  rt_->Events.On("e", [&](const List&) { got.push_back("on"); });
  rt_->Events.Once("e", [&](const List&) { got.push_back("once"); });
  rt_->Events.OnMultiple(
      "e", [&](const List&) { got.push_back("multiple"); }, 3);
  const auto listeners = events_.listeners("e");
  ASSERT_EQ(listeners.size(), 3u);
  EXPECT_EQ(listeners[0].count, 0u);
  EXPECT_EQ(listeners[1].count, 1u);
  EXPECT_EQ(listeners[2].count, 3u);
  events_.Fire("e", {});
  EXPECT_EQ(got, (std::vector<std::string>{"on", "once", "multiple"}));
}

TEST_F(RuntimeTest, StoresEmitThroughTheRecordsEvents) {
  // The text literal picks the const char* overload, which makes a Store<std::string>. Creating it
  // adds one listener for page updates under the store's name.
  auto store = rt_->Store.New("greeting", "hi");
  EXPECT_TRUE(events_.emitted().empty()) << "a new store sends nothing";
  EXPECT_EQ(events_.listeners("quorin:sync:store:updatedbyfrontend:greeting").size(), 1u);
}

TEST(LogTest, NewLoggerWritesBehindItsPrefix) {
  std::vector<std::string> lines;
  logger::Output output;
  output.write = [&](std::string_view line) { lines.emplace_back(line); };
  output.is_terminal = [] { return false; };
  logger::SetOutputForTesting(output);
  logger::SetLogLevel("info");
  auto log = Log().New("Counter");
  EXPECT_EQ(log->prefix(), "[Counter] ");
  log->Info("started");
  // Done before the assertions: the writer refers to the local `lines`, and a failing ASSERT would
  // leave the test with it still installed.
  logger::SetOutputForTesting({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[Counter] started"), std::string::npos) << lines[0];
}

class HomeDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied, since the tests call setenv. An unset HOME leaves the optional empty, so TearDown
    // can tell it from HOME set to "" and unset it again.
    if (const char* home = std::getenv("HOME")) saved_ = home;
  }
  void TearDown() override {
    if (saved_) setenv("HOME", saved_->c_str(), 1);
    else unsetenv("HOME");
  }
  std::optional<std::string> saved_;
};

TEST_F(HomeDirTest, ReadsHomeOrFails) {
  setenv("HOME", "/home/ada", 1);
  EXPECT_EQ(FileSystem().HomeDir(), "/home/ada");

  setenv("HOME", "", 1);
  auto empty = FileSystem().HomeDir();
  // Must stop the test on failure, because calling error() on a result that holds a value is
  // undefined.
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message(), "$HOME is not defined");

  unsetenv("HOME");
  auto unset = FileSystem().HomeDir();
  ASSERT_FALSE(unset.has_value());
  EXPECT_EQ(unset.error().message(), "$HOME is not defined");
}

}  // namespace
}  // namespace quorin::runtime
