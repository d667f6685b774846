// The tray icon against a status notifier watcher on a private session bus, played by a peer
// connection, which then asks the icon and its menu what a tray host would.

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorin/lib/desktop/test_fixture.h"
#include "quorin/lib/desktop/test_services.h"
#include "quorin/lib/desktop/tray.h"

namespace quorin::desktop {
namespace {

using testing::ClickMenuItem;
using testing::DesktopTest;
using testing::MenuOf;
using testing::Peer;
using testing::ShownItem;
using testing::Watcher;

class TrayTest : public DesktopTest {
 protected:
  std::vector<ShownItem> Layout(const std::string& item, guint32* revision = nullptr) {
    return MenuOf(peer_, item, revision);
  }
  std::string StringProperty(const std::string& item, const char* name) {
    GVariant* reply = peer_.Call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                                 "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!reply) return "<no reply>";
    GVariant* value;
    g_variant_get(reply, "(v)", &value);
    std::string out;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE("(sa(iiay)ss)"))) {
      const gchar* text;
      g_variant_get(value, "(&s@a(iiay)&s&s)", nullptr, nullptr, nullptr, &text);
      out = text;  // the tooltip's text
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
               g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
      out = g_variant_get_string(value, nullptr);
    }
    g_variant_unref(value);
    g_variant_unref(reply);
    return out;
  }
  void Click(const std::string& item, int id) { ClickMenuItem(peer_, item, id); }

  Peer peer_;
};

const std::vector<TrayMenuItem> kMenu = {
    {"open", "_Ouvrir la fenêtre", true, false, {}},
    {"", "", true, true, {}},
    {"",
     "Plus",
     true,
     false,
     {{"about", "À propos", true, false, {}}, {"sync", "Synchroniser", false, false, {}}}},
    {"quit", "Quitter", true, false, {}},
};

TEST_F(TrayTest, RegistersWithTheWatcherAndShowsItsIconTooltipAndMenu) {
  Watcher watcher(peer_);
  ASSERT_TRUE(watcher.owned());
  auto tray = NewTray(hub_.get(), "marbleway");
  ASSERT_FALSE(tray->Show({"mail-unread", "3 nouveaux messages", "Marbleway", kMenu}));

  auto registered = watcher.Registered(1);
  ASSERT_EQ(registered.size(), 1u);
  const std::string item = registered[0];
  EXPECT_TRUE(item.starts_with("org.kde.StatusNotifierItem-")) << item;
  EXPECT_EQ(StringProperty(item, "IconName"), "mail-unread");
  EXPECT_EQ(StringProperty(item, "IconThemePath"), "");
  EXPECT_EQ(StringProperty(item, "ToolTip"), "3 nouveaux messages");
  EXPECT_EQ(StringProperty(item, "Title"), "Marbleway");
  EXPECT_EQ(StringProperty(item, "Id"), "marbleway");
  EXPECT_EQ(StringProperty(item, "Menu"), "/MenuBar");

  auto menu = Layout(item);
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[0].label, "_Ouvrir la fenêtre");
  EXPECT_EQ(menu[1].label, "-");
  EXPECT_EQ(menu[2].label, "Plus");
  ASSERT_EQ(menu[2].items.size(), 2u);
  EXPECT_EQ(menu[2].items[0].label, "À propos");
  EXPECT_TRUE(menu[2].items[0].enabled);
  EXPECT_FALSE(menu[2].items[1].enabled);
  EXPECT_EQ(menu[3].label, "Quitter");

  // A file as the icon: its folder as the theme path, its name without the extension.
  ASSERT_FALSE(tray->SetIcon("/opt/marbleway/icons/tray-dark.png"));
  EXPECT_EQ(StringProperty(item, "IconThemePath"), "/opt/marbleway/icons");
  EXPECT_EQ(StringProperty(item, "IconName"), "tray-dark");
  ASSERT_FALSE(tray->SetTooltip("Aucun message"));
  EXPECT_EQ(StringProperty(item, "ToolTip"), "Aucun message");
}

TEST_F(TrayTest, MenuItemsAndClicksOnTheIconArriveAsEvents) {
  Watcher watcher(peer_);
  ASSERT_TRUE(watcher.owned());
  heard_.Listen("quorin:tray:menu");
  heard_.Listen("quorin:tray:activate");
  auto tray = NewTray(hub_.get(), "marbleway");
  ASSERT_FALSE(tray->Show({"mail-unread", "", "", kMenu}));
  const std::string item = watcher.Registered(1).at(0);
  auto menu = Layout(item);
  ASSERT_EQ(menu.size(), 4u);

  // The separator and a submenu's own entry report nothing: only the items after them do.
  Click(item, menu[1].id);
  Click(item, 999);
  Click(item, menu[2].items[0].id);
  auto chosen = heard_.Await("quorin:tray:menu");
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], List{Value("about")});

  GVariant* reply = peer_.Call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                               "Activate", g_variant_new("(ii)", 120, 8));
  ASSERT_TRUE(reply);
  g_variant_unref(reply);
  auto activated = heard_.Await("quorin:tray:activate");
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_EQ(activated[0], (List{Value(120), Value(8)}));

  // A new menu takes the place of the old one under a new revision; an item without an ID
  // reports its label.
  guint32 before = 0, after = 0;
  Layout(item, &before);
  ASSERT_FALSE(tray->SetMenu({{"", "Quitter", true, false, {}}}));
  menu = Layout(item, &after);
  EXPECT_GT(after, before);
  ASSERT_EQ(menu.size(), 1u);
  Click(item, menu[0].id);
  chosen = heard_.Await("quorin:tray:menu", 2);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[1], List{Value("Quitter")});
}

TEST_F(TrayTest, HidingReleasesTheIconAndAWatcherThatComesBackGetsItAgain) {
  Watcher watcher(peer_);
  ASSERT_TRUE(watcher.owned());
  auto tray = NewTray(hub_.get(), "marbleway");
  ASSERT_FALSE(tray->Show({"mail-unread", "", "", {}}));
  const std::string item = watcher.Registered(1).at(0);

  watcher.Stop();
  watcher.Start();
  auto again = watcher.Registered(2);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1], item);

  ASSERT_FALSE(tray->Hide());
  std::string error;
  EXPECT_EQ(peer_.Call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", "org.kde.StatusNotifierItem", "IconName"), &error),
            nullptr);
  EXPECT_NE(error.find("ServiceUnknown"), std::string::npos) << error;

  // Shown again after hiding, it registers once more.
  ASSERT_FALSE(tray->Show({"mail-read", "", "", {}}));
  EXPECT_EQ(watcher.Registered(3).size(), 3u);
}

TEST_F(TrayTest, WithoutAWatcherShowIsAClearError) {
  auto tray = NewTray(hub_.get(), "marbleway");
  Error err = tray->Show({"mail-unread", "", "", kMenu});
  EXPECT_EQ(err.message(),
            "no tray host on the session bus: nothing answers as org.kde.StatusNotifierWatcher");
  // Nothing of the failed attempt stays on the bus: a watcher that comes later gets the icon
  // from the next Show.
  Watcher watcher(peer_);
  ASSERT_TRUE(watcher.owned());
  EXPECT_FALSE(tray->Show({"mail-unread", "", "", kMenu}));
  EXPECT_EQ(watcher.Registered(1).size(), 1u);
}

}  // namespace
}  // namespace quorin::desktop
