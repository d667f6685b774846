// The web-view renderer's batches of generated scripts, in a real window with the framework's page
// runtime: call results and events handed over while the main thread is busy run together, one
// that fails stops none of the others, and work posted after them (the stylesheet, the application
// script) runs after them while scripts handed over later run after that work.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#include "quorin/assets/assets.h"
#include "quorin/lib/renderer/webview.h"
#include "quorin/testing/fake_app_config.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_ipc_manager.h"
#include "quorin/testing/ipc_answers.h"
#include "quorin/testing/log_capture.h"

namespace quorin::renderer::testing {
std::string_view BatchHooksJS();
std::string_view BatchAppJS();
}  // namespace quorin::renderer::testing

namespace quorin::renderer {
namespace {

using namespace std::chrono_literals;
using quorin::testing::FakeAppConfig;
using quorin::testing::FakeEventManager;
using quorin::testing::FakeIPCManager;
using quorin::testing::LogCapture;

// Tells when the application script is about to be posted, which the start-up does only after it
// has posted the stylesheet.
class WatchedEvents : public FakeEventManager {
 public:
  void On(const std::string& name, interfaces::EventCallback callback) override {
    FakeEventManager::On(name, std::move(callback));
    if (name.rfind("syncjs:", 0) != 0) return;
    std::lock_guard lock(watch_mu_);
    sync_subscribed_ = true;
    watched_.notify_all();
  }
  bool WaitForSyncSubscription() {
    std::unique_lock lock(watch_mu_);
    return watched_.wait_for(lock, 5s, [&] { return sync_subscribed_; });
  }

 private:
  std::mutex watch_mu_;
  std::condition_variable watched_;
  bool sync_subscribed_ = false;
};

// Holds the runtime's "quorin:loaded" back until the page says "hold", and then runs `onHold` on
// the main thread (it delivers page messages) with the renderer's reply function. Keeps the
// callback identifier of the page's one call.
class HoldingIPC : public FakeIPCManager {
 public:
  explicit HoldingIPC(FakeEventManager& events) {
    answer = quorin::testing::RoutePageMessages(events);
  }

  void Dispatch(const std::string& message, interfaces::CallbackFunc callback) override {
    if (message.find("\"name\":\"quorin:loaded\"") != std::string::npos && loaded_.empty()) {
      loaded_ = message;
      loaded_callback_ = callback;
      return;
    }
    if (auto parsed = json::Read(message); parsed && parsed->is_map()) {
      const Map& m = parsed->as_map();
      if (auto id = m.find("callbackID"); id != m.end() && id->second.is_string()) {
        pendingCall = id->second.as_string();
      }
    }
    FakeIPCManager::Dispatch(message, callback);
    if (message == "hold" && onHold) onHold(callback);
  }

  // Main thread: lets the start-up begin.
  void ReleaseLoaded() { FakeIPCManager::Dispatch(loaded_, loaded_callback_); }

  std::function<void(const interfaces::CallbackFunc&)> onHold;
  std::string pendingCall;  // main thread only

 private:
  std::string loaded_;
  interfaces::CallbackFunc loaded_callback_;
};

std::vector<std::string> PageReports(const std::vector<std::string>& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) {
    if (m.rfind("seen:", 0) == 0 || m.rfind("resolved:", 0) == 0 || m.rfind("js:", 0) == 0) {
      out.push_back(m);
    }
  }
  return out;
}

TEST(WebViewBatch, FailuresStopNoneAndLaterWorkKeepsItsPlace) {
  setenv("GSETTINGS_BACKEND", "memory", 0);
  LogCapture log{"debug"};
  FakeAppConfig config;
  config.title = "quorin batch test";
  config.html = "data:text/html,<!DOCTYPE html><html><head></head><body></body></html>";
  config.css = ".quorin-batch-marker{color:red}";
  config.js = std::string(testing::BatchAppJS());
  WatchedEvents events;
  events.run_listeners = true;
  HoldingIPC ipc(events);
  WebView renderer(std::string(assets::RuntimeJS()) + "\n" + std::string(testing::BatchHooksJS()));
  ASSERT_FALSE(renderer.Initialise(&config, &ipc, &events));

  const messages::EventData one{"seq", Value(List{1})}, two{"seq", Value(List{2})},
      three{"seq", Value(List{3})}, boom{"boom", Value()};
  bool stylesheetPosted = false;
  ipc.onHold = [&](const interfaces::CallbackFunc& reply) {
    // The main thread is busy here, so everything handed over now waits for it together.
    EXPECT_FALSE(renderer.NotifyEvent(&one));
    EXPECT_FALSE(reply("7b'"));  // not hex: runs on its own and does not even compile
    EXPECT_FALSE(renderer.NotifyEvent(&boom));  // its listener throws, and so does Notify
    EXPECT_FALSE(renderer.NotifyEvent(&two));
    // Two answers in a row go down together: the first throws, the second must still resolve.
    EXPECT_FALSE(reply(json::HexEncode("{\"callbackid\":\"nobody\"}")));  // Callback throws
    EXPECT_FALSE(
        reply(json::HexEncode("{\"callbackid\":\"" + ipc.pendingCall + "\",\"data\":\"ok\"}")));
    ipc.ReleaseLoaded();
    stylesheetPosted = events.WaitForSyncSubscription();
    // Handed over after the stylesheet was posted: must not join the batch waiting before it.
    EXPECT_FALSE(renderer.NotifyEvent(&three));
  };

  bool reported = false;
  std::thread driver([&] {
    reported = events.WaitForEmitted("quorin:ready") && ipc.WaitForMessage("seen:3:css=true") &&
               ipc.WaitForMessage("js:seen1and2=true:css=true");
    renderer.Close();
  });
  EXPECT_FALSE(renderer.Run());
  driver.join();

  EXPECT_TRUE(stylesheetPosted);
  EXPECT_TRUE(reported) << ::testing::PrintToString(ipc.messages());
  // The third event and the application script were posted in an order the test does not fix.
  auto reports = PageReports(ipc.messages());
  ASSERT_EQ(reports.size(), 5u) << ::testing::PrintToString(reports);
  const std::vector<std::string> first(reports.begin(), reports.begin() + 3);
  EXPECT_EQ(first, (std::vector<std::string>{"seen:1:css=false", "seen:2:css=false",
                                             "resolved:ok:css=false"}));
  // One "Eval" line per script, batched or not.
  EXPECT_EQ(log.Count("msg=\"[WebView] Eval\" js=\"window.quorin._.Notify('seq',"), 3);
  EXPECT_EQ(log.Count("msg=\"[WebView] Eval\" js=\"window.quorin._.Notify('boom',"), 1);
  EXPECT_EQ(log.Count("msg=\"[WebView] Eval\" js=\"window.quorin._.Callback("), 3);
}

}  // namespace
}  // namespace quorin::renderer
