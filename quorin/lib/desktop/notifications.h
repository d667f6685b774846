#pragma once
// Notifications: desktop notifications through the desktop's notification service on the
// session bus (org.freedesktop.Notifications). Any thread; each call waits for the service's
// answer, a few seconds at most.
//
// What the user does with a notification comes back as events of the event hub, so the page
// and the backend both hear it:
//   "quorin:notification:action"  data: the notification's id (number), the action's ID (text);
//                                 the ID "default" is a click on the notification itself
//   "quorin:notification:closed"  data: the id, and why (number): 1 expired, 2 dismissed by the
//                                 user, 3 closed by a call, 4 another reason
// Only notifications sent by this process are reported.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "quorin/lib/core/error.h"
#include "quorin/lib/interfaces/event_manager.h"

namespace quorin::desktop {

struct NotificationAction {
  std::string ID{};     // sent back in "quorin:notification:action"
  std::string Label{};  // what the button says
};

struct Notification {
  std::string Title{};
  std::string Body{};
  // An icon name of the theme ("dialog-information") or a file's absolute path; empty: none.
  std::string Icon{};
  std::vector<NotificationAction> Actions{};
  // How long it stays, in milliseconds; -1: as the service decides, 0: until dismissed.
  int TimeoutMs = -1;
};

class Notifications {
 public:
  // `appName` is the name the service shows as the sender; empty: the program's name.
  Notifications(interfaces::EventManager* events, std::string appName);
  ~Notifications();
  Notifications(const Notifications&) = delete;
  Notifications& operator=(const Notifications&) = delete;

  // The service's id of the new notification. "no notification service on the session bus"
  // when nothing there answers for it.
  std::expected<std::uint32_t, Error> Send(const std::string& title, const std::string& body);
  std::expected<std::uint32_t, Error> Send(const Notification& notification);
  // Takes a notification sent earlier off the screen.
  Error Close(std::uint32_t id);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

std::unique_ptr<Notifications> NewNotifications(interfaces::EventManager* events,
                                                std::string appName = {});

}  // namespace quorin::desktop
