// Notifications against a notification server on a private session bus, played by a peer
// connection as the desktop's would be.

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorin/lib/desktop/notifications.h"
#include "quorin/lib/desktop/test_fixture.h"
#include "quorin/lib/desktop/test_services.h"

namespace quorin::desktop {
namespace {

using testing::DesktopTest;
using testing::NotificationServer;
using testing::Peer;

// Follows one notification through its whole life: sent, received field by field, acted upon,
// closed.
TEST_F(DesktopTest, NotificationReachesTheServerAndItsActionComesBackAsAnEvent) {
  Peer peer;
  NotificationServer server(peer);
  ASSERT_TRUE(server.owned());
  // Listening starts before anything is sent, because HeardEvents keeps only what arrives after
  // Listen.
  heard_.Listen("quorin:notification:action");
  heard_.Listen("quorin:notification:closed");
  auto notifications = NewNotifications(hub_.get(), "Marbleway");

  Notification n;
  n.Title = "Réunion à 10 h";
  n.Body = "Salle «Été» — ☕ prêt";
  n.Icon = "/opt/app/icons/bell.png";
  n.Actions = {{"snooze", "Plus tard"}, {"open", "Ouvrir"}};
  // Differs from the default of -1, so the check on the server's side shows that the value was
  // passed on.
  n.TimeoutMs = 0;
  auto id = notifications->Send(n);
  ASSERT_TRUE(id) << id.error().message();
  // The test server answers with 40 plus the number of notifications received, so the first one
  // gets 41.
  EXPECT_EQ(*id, 41u);

  auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].app, "Marbleway");
  EXPECT_EQ(received[0].title, "Réunion à 10 h");
  EXPECT_EQ(received[0].body, "Salle «Été» — ☕ prêt");
  EXPECT_EQ(received[0].icon, "file:///opt/app/icons/bell.png");
  // Two actions arrive as four strings, each ID followed by its label.
  EXPECT_EQ(received[0].actions,
            (std::vector<std::string>{"snooze", "Plus tard", "open", "Ouvrir"}));
  EXPECT_EQ(received[0].timeout, 0);

  // Another program's notification first: it is not this process's to report.
  server.Signal("ActionInvoked", g_variant_new("(us)", 7u, "snooze"));
  // Sent after the signal for id 7 on the same connection, so it also arrives after it. Had 7 been
  // let through, its event would be heard first and the checks below would fail.
  server.Signal("ActionInvoked", g_variant_new("(us)", *id, "open"));
  auto action = heard_.Await("quorin:notification:action");
  ASSERT_EQ(action.size(), 1u);
  EXPECT_EQ(action[0], (List{Value(41u), Value("open")}));

  // The server does not report closings by itself, so the test plays the user's dismissal, reason
  // 2.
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

  // An Error that converts to false means success.
  EXPECT_FALSE(notifications->Close(*id));
  // The server has recorded the id it was asked to close, so the call carried the id that Send
  // returned.
  EXPECT_EQ(server.closed(), std::vector<guint32>{*id});
}

// No NotificationServer is made here and the private bus starts no services, so the name has no
// owner and both calls fail.
TEST_F(DesktopTest, NotificationWithoutAServiceIsAClearError) {
  auto notifications = NewNotifications(hub_.get(), "Marbleway");
  auto id = notifications->Send("Anyone", "there?");
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().message(), "no notification service on the session bus");
  // Id 3 was never sent. Close does not check that and asks the bus anyway, so it meets the same
  // error as Send.
  EXPECT_EQ(notifications->Close(3).message(), "no notification service on the session bus");
}

}  // namespace
}  // namespace quorin::desktop
