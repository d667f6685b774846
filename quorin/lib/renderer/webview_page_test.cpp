// The web-view renderer in a real window with the framework's page runtime: the page start-up
// order, call results, events and dialogs, with fakes for the dispatcher and the event hub.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "quorin/assets/assets.h"
#include "quorin/lib/renderer/webview.h"
#include "quorin/testing/escape_dialog.h"
#include "quorin/testing/fake_app_config.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_ipc_manager.h"
#include "quorin/testing/ipc_answers.h"
#include "quorin/testing/log_capture.h"

namespace quorin::renderer::testing {
std::string_view PageAppJS();
std::string_view DefaultCSSAppJS();
}  // namespace quorin::renderer::testing

namespace quorin::renderer {
namespace {

using namespace std::chrono_literals;
using quorin::testing::FakeAppConfig;
using quorin::testing::FakeEventManager;
using quorin::testing::FakeIPCManager;
using quorin::testing::LogCapture;

// A page with nothing in it but the element the application scripts fill.
constexpr const char* kAppPage =
    "data:text/html,<!DOCTYPE html><html><head></head><body><div id=app></div></body></html>";

int indexOf(const std::vector<std::string>& v, const std::string& s) {
  auto it = std::find(v.begin(), v.end(), s);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TEST(WebViewPage, StartsThePageInOrderThenCarriesResultsEventsAndDialogs) {
  setenv("GSETTINGS_BACKEND", "memory", 0);
  LogCapture log{"debug"};
  FakeAppConfig config;
  config.title = "quorin page test";
  config.html = kAppPage;
  config.css = ".quorin-test-marker{content:'<\xc3\xa9>'}";
  config.js = std::string(testing::PageAppJS());
  config.width = 250;  // below the minimum width, so created 300 wide
  config.height = 400;
  config.minWidth = 300;
  config.minHeight = 200;
  config.colour = "#131313";
  FakeEventManager events;
  events.run_listeners = true;
  FakeIPCManager ipc;
  ipc.answer = quorin::testing::RoutePageMessages(
      events, [](const std::string& binding, const std::string& id) {
        return binding == "main.basic"
                   ? "{\"callbackid\":\"" + id + "\",\"error\":\"\",\"data\":\"Hello World!\"}"
                   : std::string("{}");
      });

  WebView renderer(assets::RuntimeJS());
  renderer.NewBinding("main.basic");
  renderer.NewBinding("main.Greeter.Hello");
  ASSERT_FALSE(renderer.Initialise(&config, &ipc, &events));

  std::string directory = "<not asked>";
  bool ready = false, results = false, heard = false;
  std::thread driver([&] {
    ready = events.WaitForEmitted("quorin:ready");
    if (ready) {
      results = ipc.WaitForMessage("result:Hello World!");
      messages::EventData x{"x", Value(List{1, 2})};
      messages::EventData quoted{"it's\n\\q", Value(List{"é"})};
      EXPECT_FALSE(renderer.NotifyEvent(&x));
      EXPECT_FALSE(renderer.NotifyEvent(&quoted));
      heard = ipc.WaitForMessage("heard x:[1,2]") && ipc.WaitForMessage("heard it's:\"é\"");

      std::atomic<bool> done = false;
      std::thread closer = quorin::testing::EscapeDialog("Select Directory", done);
      directory = renderer.SelectDirectory();
      done = true;
      closer.join();
    }
    renderer.Close();
  });
  EXPECT_FALSE(renderer.Run());
  driver.join();

  ASSERT_TRUE(ready) << "quorin:ready was not emitted";
  EXPECT_TRUE(results);
  EXPECT_TRUE(heard) << ::testing::PrintToString(ipc.messages());
  EXPECT_EQ(directory, "");

  // The runtime's "quorin:loaded", one confirmation per binding and one for the script, then
  // "quorin:ready"; the script found both bindings and the stylesheet.
  auto emitted = events.names();
  ASSERT_GE(emitted.size(), 5u);
  EXPECT_EQ(emitted[0], "quorin:loaded");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(emitted[i].rfind("syncjs:", 0), 0u) << emitted[i];
  EXPECT_EQ(emitted[4], "quorin:ready");
  auto messages = ipc.messages();
  int report = indexOf(messages, "app:function:function:css=true:size=300x400");
  EXPECT_GE(report, 0) << ::testing::PrintToString(messages);

  EXPECT_EQ(log.Count("[WebView] Cannot call SetMinSize() - App.Resizable = false"), 2);
  EXPECT_EQ(log.Count("level=info msg=\"[WebView] Initialised\""), 1);
  EXPECT_EQ(log.Count("level=info msg=\"[WebView] Running...\""), 1);
  EXPECT_EQ(log.Count("[WebView] Inject User CSS"), 1);
  EXPECT_EQ(log.Count("[WebView] Inject User JS"), 1);
}

// Without a stylesheet of its own, the page gets the default one whole, as the last style element,
// before the application's script runs: text in Roboto from the four embedded faces, and the logo.
TEST(WebViewPage, WithoutStylesheetThePageGetsTheDefaultOne) {
  setenv("GSETTINGS_BACKEND", "memory", 0);
  LogCapture log{"debug"};
  FakeAppConfig config;
  config.title = "quorin default stylesheet test";
  config.html = kAppPage;
  config.js = std::string(testing::DefaultCSSAppJS());
  FakeEventManager events;
  events.run_listeners = true;
  FakeIPCManager ipc;
  ipc.answer = quorin::testing::RoutePageMessages(events);

  WebView renderer(assets::RuntimeJS());
  ASSERT_FALSE(renderer.Initialise(&config, &ipc, &events));
  bool ready = false, css = false, logo = false;
  std::thread driver([&] {
    ready = events.WaitForEmitted("quorin:ready");
    css = ready && ipc.WaitForMessage("css:" + std::string(assets::DefaultCSS()));
    logo = ready && ipc.WaitForMessage("logo:cover 1024x1024");
    renderer.Close();
  });
  EXPECT_FALSE(renderer.Run());
  driver.join();

  // The stylesheet text itself is left out of the failure output: it is half a megabyte.
  std::vector<std::string> shown;
  for (const auto& m : ipc.messages()) shown.push_back(m.rfind("css:", 0) == 0 ? "css:..." : m);
  ASSERT_TRUE(ready) << "quorin:ready was not emitted";
  EXPECT_TRUE(css) << "the page's stylesheet differs from the default one";
  EXPECT_TRUE(logo) << ::testing::PrintToString(shown);
  EXPECT_GE(indexOf(shown, "styles:1"), 0) << ::testing::PrintToString(shown);
  EXPECT_GE(indexOf(shown,
                    "faces:Roboto 300 normal loaded,Roboto 400 normal loaded,"
                    "Roboto 500 normal loaded,Roboto 700 normal loaded"),
            0)
      << ::testing::PrintToString(shown);
  EXPECT_GE(indexOf(shown, "font:Roboto"), 0) << ::testing::PrintToString(shown);
  EXPECT_EQ(log.Count("[WebView] Injecting Default Quorin CSS: /* Roboto"), 1);
}

// Once the window's loop has ended, no dialog shows and none answers: a task asking for one, or
// for a menu bar, is told at once instead of waiting for ever.
TEST(WebViewPage, ATaskAskingForTheWindowAfterItsLoopEndedIsToldAtOnce) {
  setenv("GSETTINGS_BACKEND", "memory", 0);
  FakeAppConfig config;
  config.title = "quorin loop end test";
  FakeEventManager events;
  FakeIPCManager ipc;
  WebView renderer(assets::RuntimeJS());
  ASSERT_FALSE(renderer.Initialise(&config, &ipc, &events));
  std::thread closer([&] { renderer.Close(); });
  EXPECT_FALSE(renderer.Run());
  closer.join();

  std::atomic<bool> asked = false;
  std::string file = "<not answered>", folder = "<not answered>", saved = "<not answered>";
  Error menu;
  std::thread task([&] {
    file = renderer.SelectFile("Open", "");
    folder = renderer.SelectDirectory();
    saved = renderer.SelectSaveFile("Save", "");
    menu = renderer.SetMenu(interfaces::Menu{});
    asked = true;
  });
  for (int i = 0; i < 1000 && !asked; ++i) std::this_thread::sleep_for(10ms);
  if (!asked) {
    ADD_FAILURE() << "a call made after the loop ended is still waiting after 10 s";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  task.join();
  EXPECT_EQ(file, "");
  EXPECT_EQ(folder, "");
  EXPECT_EQ(saved, "");
  EXPECT_EQ(menu.message(), "the window has closed");
}

}  // namespace
}  // namespace quorin::renderer
