// The tray icon against a status notifier watcher on a private session bus, played by a peer
// connection, which then asks the icon and its menu what a tray host would.

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorin/lib/desktop/test_fixture.h"
#include "quorin/lib/desktop/tray.h"

namespace quorin::desktop {
namespace {

using testing::DesktopTest;
using testing::Peer;

constexpr const char* kWatcherXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  </interface>
</node>)xml";

// A watcher that keeps the names of the items registered with it.
class Watcher {
 public:
  explicit Watcher(Peer& peer) : peer_(peer) {
    info_ = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    Start();
  }
  ~Watcher() {
    Stop();
    g_dbus_node_info_unref(info_);
  }
  void Start() {
    peer_.Run([this] {
      static const GDBusInterfaceVTable table{onCall, onProperty, nullptr, {}};
      object_ = g_dbus_connection_register_object(peer_.connection(), "/StatusNotifierWatcher",
                                                  info_->interfaces[0], &table, this, nullptr, nullptr);
    });
    owned_ = peer_.Own("org.kde.StatusNotifierWatcher");
  }
  void Stop() {
    if (!object_) return;
    peer_.Own("org.kde.StatusNotifierWatcher", false);
    peer_.Run([this] { g_dbus_connection_unregister_object(peer_.connection(), object_); });
    object_ = 0;
  }
  bool owned() const { return owned_; }

  // The registrations so far, waited for until there are `count`, 5 s at most.
  std::vector<std::string> Registered(std::size_t count) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::seconds(5), [&] { return registered_.size() >= count; });
    return registered_;
  }

 private:
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Watcher*>(data);
    const gchar* service;
    g_variant_get(parameters, "(&s)", &service);
    {
      std::lock_guard lock(self->mu_);
      self->registered_.push_back(service);
    }
    self->cv_.notify_all();
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  static GVariant* onProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar*, GError**, gpointer) {
    return g_variant_new_boolean(TRUE);
  }

  Peer& peer_;
  GDBusNodeInfo* info_;
  guint object_ = 0;
  bool owned_ = false;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> registered_;
};

// One menu item as a host sees it in the layout.
struct ShownItem {
  int id;
  std::string label;  // "-" for a separator
  bool enabled;
  std::vector<ShownItem> items;
};

std::vector<ShownItem> Children(GVariant* node) {
  std::vector<ShownItem> out;
  GVariant* children = g_variant_get_child_value(node, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id;
    GVariant* props;
    g_variant_get(child, "(i@a{sv}@av)", &id, &props, nullptr);
    const gchar* label = "";
    const gchar* type = "";
    gboolean enabled = TRUE;
    g_variant_lookup(props, "label", "&s", &label);
    g_variant_lookup(props, "type", "&s", &type);
    g_variant_lookup(props, "enabled", "b", &enabled);
    out.push_back({id, g_str_equal(type, "separator") ? "-" : label, enabled != FALSE, Children(child)});
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  return out;
}

class TrayTest : public DesktopTest {
 protected:
  // The menu as the host gets it, and its revision.
  std::vector<ShownItem> Layout(const std::string& item, guint32* revision = nullptr) {
    GVariant* reply = peer_.Call(item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                 g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    if (!reply) return {};
    GVariant* layout;
    guint32 r;
    g_variant_get(reply, "(u@(ia{sv}av))", &r, &layout);
    if (revision) *revision = r;
    auto items = Children(layout);
    g_variant_unref(layout);
    g_variant_unref(reply);
    return items;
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
  void Click(const std::string& item, int id) {
    GVariant* reply =
        peer_.Call(item, "/MenuBar", "com.canonical.dbusmenu", "Event",
                   g_variant_new("(isvu)", id, "clicked", g_variant_new_string(""), 0u));
    if (reply) g_variant_unref(reply);
  }

  Peer peer_;
};

const std::vector<TrayMenuItem> kMenu = {
    {"open", "_Ouvrir la fenêtre", true, false, {}},
    {"", "", true, true, {}},
    {"", "Plus", true, false, {{"about", "À propos", true, false, {}}, {"sync", "Synchroniser", false, false, {}}}},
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
