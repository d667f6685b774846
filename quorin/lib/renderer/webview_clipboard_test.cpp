// The renderer's clipboard in a real window, against another program on the same display
// (xclip): text it puts there is read, text set here is what it reads, non-ASCII both ways.

#include <gtest/gtest.h>

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "quorin/assets/assets.h"
#include "quorin/lib/renderer/webview.h"
#include "quorin/testing/fake_app_config.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_ipc_manager.h"

namespace quorin::renderer {
namespace {

using quorin::testing::FakeAppConfig;
using quorin::testing::FakeEventManager;
using quorin::testing::FakeIPCManager;

// xclip stays behind to serve what it put on the clipboard, until another program takes it;
// its output goes nowhere, so that it holds no pipe of the test's open.
void XclipPut(const std::string& text) {
  FILE* in = popen("xclip -selection clipboard -i >/dev/null 2>&1", "w");
  ASSERT_NE(in, nullptr);
  fwrite(text.data(), 1, text.size(), in);
  pclose(in);
}

void XclipPutFile(const char* type, const char* path) {
  std::string command =
      std::string("xclip -selection clipboard -t ") + type + " -i '" + path + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

std::string XclipGet() {
  std::string out;
  if (FILE* p = popen("timeout 10 xclip -selection clipboard -o 2>/dev/null", "r")) {
    char buffer[256];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The clipboard's text once `wanted` holds of it, read again and again for 5 s at most: GTK 4 learns
// of another program's copy through the main loop, a moment after the copy.
std::expected<std::string, Error> EventuallyRead(
    interfaces::Clipboard& clipboard,
    const std::function<bool(const std::expected<std::string, Error>&)>& wanted) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  auto text = clipboard.Text();
  while (!wanted(text) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    text = clipboard.Text();
  }
  return text;
}

TEST(WebViewClipboard, TextBothWaysWithAnotherProgram) {
  if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xclip";
  setenv("GSETTINGS_BACKEND", "memory", 0);
  FakeAppConfig config;
  config.title = "quorin clipboard test";
  FakeEventManager events;
  FakeIPCManager ipc;
  WebView renderer(assets::RuntimeJS());
  ASSERT_FALSE(renderer.Initialise(&config, &ipc, &events));
  interfaces::Clipboard& clipboard = renderer;

  // On the main thread itself, before the loop runs: set and read back without waiting on the
  // loop that is not running.
  ASSERT_FALSE(clipboard.SetText("zuerst: Äpfel"));
  auto own = clipboard.Text();
  ASSERT_TRUE(own) << own.error().message();
  EXPECT_EQ(*own, "zuerst: Äpfel");

  const std::string theirs = "Grüße aus 東京 — ✓ \"quoted\"\nzweite Zeile";
  const std::string ours = "Ünïcödé ✓ 漢字 🚀 tab\there";
  std::expected<std::string, Error> read, afterImage;
  std::string readBack;
  std::thread driver([&] {
    XclipPut(theirs);
    read = EventuallyRead(clipboard, [&](const auto& t) { return t && *t == theirs; });
    EXPECT_FALSE(clipboard.SetText(ours));
    readBack = XclipGet();
    XclipPutFile("image/png", QUORIN_TEST_PNG);
    afterImage = EventuallyRead(clipboard, [](const auto& t) { return !t; });
    // Taking the clipboard back ends the xclip that served the image.
    clipboard.SetText("");
    XclipGet();
    renderer.Close();
  });
  EXPECT_FALSE(renderer.Run());
  driver.join();

  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, theirs);
  EXPECT_EQ(readBack, ours);
  ASSERT_FALSE(afterImage) << *afterImage;
  EXPECT_TRUE(afterImage.error().message().starts_with("the clipboard holds no text"))
      << afterImage.error().message();
}

}  // namespace
}  // namespace quorin::renderer
