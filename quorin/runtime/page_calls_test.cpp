// The page's calls of the desktop services, as far as they go without a desktop: what reaches the
// page when the renderer has no clipboard, and the texts for arguments the services cannot take.

#include "quorin/runtime/page_calls.h"

#include <gtest/gtest.h>

#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_renderer.h"

namespace quorin::runtime {
namespace {

TEST(PageCalls, RefuseWhatTheServicesCannotTake) {
  testing::FakeEventManager events;
  testing::FakeRenderer renderer;  // no clipboard, as the development bridge
  auto rt = NewRuntime(&events, &renderer);
  auto registry = binding::NewManager("");
  ServePageCalls(*registry, *rt);

  struct Case {
    const char* binding;
    const char* data;
    const char* error;
  };
  const Case cases[] = {
      {".quorin.Clipboard.Text", "",
       "the clipboard is not available without the native window (the bridge build has none)"},
      {".quorin.Clipboard.SetText", "\"x\"",
       "the clipboard is not available without the native window (the bridge build has none)"},
      {".quorin.Clipboard.SetText", "", "the text must be a text"},
      {".quorin.Clipboard.Paste", "", "Unknown Clipboard command 'Paste'"},
      {".quorin.Notifications.Send", "{\"title\":", "the call's argument is not JSON: "},
      {".quorin.Notifications.Send", "\"just a title\"", "the notification must be an object"},
      {".quorin.Notifications.Send", "{\"title\":3}", "'title' must be a text"},
      {".quorin.Notifications.Send", "{\"title\":\"t\",\"timeout\":\"soon\"}",
       "'timeout' must be a number"},
      {".quorin.Notifications.Send", "{\"title\":\"t\",\"actions\":{}}",
       "'actions' must be a list"},
      {".quorin.Notifications.Send", "{\"title\":\"t\",\"actions\":[{\"label\":\"No id\"}]}",
       "each action must be an object with an 'id' and a 'label'"},
      {".quorin.Notifications.Close", "\"41\"", "the id must be a number"},
      {".quorin.Notifications.Close", "-1", "the id must be a number"},
      {".quorin.Notifications.Close", "1e20", "the id must be a number"},
      {".quorin.Notifications.Send", "{\"title\":\"t\",\"timeout\":1e20}",
       "'timeout' is out of range"},
      {".quorin.Tray.SetMenu", "[{\"label\":\"Off\",\"enabled\":\"no\"}]",
       "'enabled' must be true or false"},
      {".quorin.Menu.Paste", "", "Unknown Menu command 'Paste'"},
      {".quorin.Tray.Show", "[]", "the tray icon must be an object"},
      {".quorin.Tray.Show", "{\"icon\":\"a\",\"menu\":{}}", "the menu must be a list of items"},
      {".quorin.Tray.Show", "{\"icon\":\"a\",\"menu\":[\"Quit\"]}",
       "each menu item must be an object"},
      {".quorin.Tray.SetMenu", "[{\"label\":\"More\",\"items\":[{\"label\":7}]}]",
       "'label' must be a text"},
      {".quorin.Tray.SetIcon", "7", "SetIcon takes a text"},
      {".quorin.Tray.Blink", "", "Unknown Tray command 'Blink'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.binding) + " " + c.data);
    auto result = registry->ProcessCall({c.binding, c.data});
    EXPECT_FALSE(result.result);
    EXPECT_TRUE(result.error.message().starts_with(c.error)) << result.error.message();
  }

  // A menu nested without end is refused before it is built.
  std::string deep = "[{\"label\":\"x\"}]";
  for (int i = 0; i < 40; ++i) deep = "[{\"label\":\"x\",\"items\":" + deep + "}]";
  EXPECT_EQ(registry->ProcessCall({".quorin.Tray.SetMenu", deep}).error.message(),
            "the menu is nested too deep");
}

}  // namespace
}  // namespace quorin::runtime
