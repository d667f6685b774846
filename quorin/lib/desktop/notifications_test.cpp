// Notifications against a notification server on a private session bus, played by a peer
// connection as the desktop's would be.

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorin/lib/desktop/notifications.h"
#include "quorin/lib/desktop/test_fixture.h"

namespace quorin::desktop {
namespace {

using testing::DesktopTest;
using testing::Peer;

// ---- Notifications --------------------------------------------------------------------------

constexpr const char* kServerXml = R"xml(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)xml";

// A notification server: numbers the notifications it receives from 41 on and keeps them.
class NotificationServer {
 public:
  struct Received {
    std::string app, icon, title, body;
    std::vector<std::string> actions;  // key, label, key, label...
    int timeout;
  };

  explicit NotificationServer(Peer& peer) : peer_(peer) {
    peer_.Run([this] {
      static const GDBusInterfaceVTable table{onCall, nullptr, nullptr, {}};
      info_ = g_dbus_node_info_new_for_xml(kServerXml, nullptr);
      object_ = g_dbus_connection_register_object(peer_.connection(), "/org/freedesktop/Notifications",
                                                  info_->interfaces[0], &table, this, nullptr, nullptr);
    });
    owned_ = peer_.Own("org.freedesktop.Notifications");
  }
  ~NotificationServer() {
    peer_.Own("org.freedesktop.Notifications", false);
    peer_.Run([this] { g_dbus_connection_unregister_object(peer_.connection(), object_); });
    g_dbus_node_info_unref(info_);
  }
  bool owned() const { return owned_; }

  std::vector<Received> received() {
    std::lock_guard lock(mu_);
    return received_;
  }
  std::vector<guint32> closed() {
    std::lock_guard lock(mu_);
    return closed_;
  }
  void Signal(const char* name, GVariant* parameters) {
    g_dbus_connection_emit_signal(peer_.connection(), nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", name, parameters, nullptr);
  }

 private:
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<NotificationServer*>(data);
    std::lock_guard lock(self->mu_);
    if (g_str_equal(method, "CloseNotification")) {
      guint32 id;
      g_variant_get(parameters, "(u)", &id);
      self->closed_.push_back(id);
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    const gchar *app, *icon, *title, *body;
    guint32 replaces;
    GVariantIter* actions;
    gint32 timeout;
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &title, &body,
                  &actions, nullptr, &timeout);
    Received r{app, icon, title, body, {}, timeout};
    const gchar* action;
    while (g_variant_iter_next(actions, "&s", &action)) r.actions.push_back(action);
    g_variant_iter_free(actions);
    self->received_.push_back(r);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u)", static_cast<guint32>(40 + self->received_.size())));
  }

  Peer& peer_;
  GDBusNodeInfo* info_ = nullptr;
  guint object_ = 0;
  bool owned_ = false;
  std::mutex mu_;
  std::vector<Received> received_;
  std::vector<guint32> closed_;
};

TEST_F(DesktopTest, NotificationReachesTheServerAndItsActionComesBackAsAnEvent) {
  Peer peer;
  NotificationServer server(peer);
  ASSERT_TRUE(server.owned());
  heard_.Listen("quorin:notification:action");
  heard_.Listen("quorin:notification:closed");
  auto notifications = NewNotifications(hub_.get(), "Marbleway");

  Notification n;
  n.Title = "Réunion à 10 h";
  n.Body = "Salle «Été» — ☕ prêt";
  n.Icon = "/opt/app/icons/bell.png";
  n.Actions = {{"snooze", "Plus tard"}, {"open", "Ouvrir"}};
  n.TimeoutMs = 0;
  auto id = notifications->Send(n);
  ASSERT_TRUE(id) << id.error().message();
  EXPECT_EQ(*id, 41u);

  auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].app, "Marbleway");
  EXPECT_EQ(received[0].title, "Réunion à 10 h");
  EXPECT_EQ(received[0].body, "Salle «Été» — ☕ prêt");
  EXPECT_EQ(received[0].icon, "file:///opt/app/icons/bell.png");
  EXPECT_EQ(received[0].actions, (std::vector<std::string>{"snooze", "Plus tard", "open", "Ouvrir"}));
  EXPECT_EQ(received[0].timeout, 0);

  // Another program's notification first: it is not this process's to report.
  server.Signal("ActionInvoked", g_variant_new("(us)", 7u, "snooze"));
  server.Signal("ActionInvoked", g_variant_new("(us)", *id, "open"));
  auto action = heard_.Await("quorin:notification:action");
  ASSERT_EQ(action.size(), 1u);
  EXPECT_EQ(action[0], (List{Value(41u), Value("open")}));

  server.Signal("NotificationClosed", g_variant_new("(uu)", *id, 2u));
  auto closed = heard_.Await("quorin:notification:closed");
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0], (List{Value(41u), Value(2u)}));
  // By now the foreign action would have been heard too.
  EXPECT_EQ(heard_.Await("quorin:notification:action").size(), 1u);
}

TEST_F(DesktopTest, NotificationWithTitleAndBodyAloneAndClose) {
  Peer peer;
  NotificationServer server(peer);
  ASSERT_TRUE(server.owned());
  auto notifications = NewNotifications(hub_.get(), "Marbleway");

  auto id = notifications->Send("Sauvegarde", "Terminée");
  ASSERT_TRUE(id) << id.error().message();
  auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].icon, "");  // none
  EXPECT_TRUE(received[0].actions.empty());
  EXPECT_EQ(received[0].timeout, -1);  // the server's choice

  EXPECT_FALSE(notifications->Close(*id));
  EXPECT_EQ(server.closed(), std::vector<guint32>{*id});
}

TEST_F(DesktopTest, NotificationWithoutAServiceIsAClearError) {
  auto notifications = NewNotifications(hub_.get(), "Marbleway");
  auto id = notifications->Send("Anyone", "there?");
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().message(), "no notification service on the session bus");
  EXPECT_EQ(notifications->Close(3).message(), "no notification service on the session bus");
}

}  // namespace
}  // namespace quorin::desktop
