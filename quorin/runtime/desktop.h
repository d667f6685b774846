#pragma once
// The runtime's desktop services over the session bus: notifications and the tray icon. They are
// the desktop package's, named here as the runtime record holds them; quorin/lib/desktop/
// notifications.h and tray.h say what they do and which events they emit.

#include "quorin/lib/desktop/notifications.h"
#include "quorin/lib/desktop/tray.h"

namespace quorin::runtime {

using Notifications = desktop::Notifications;
using Notification = desktop::Notification;
using NotificationAction = desktop::NotificationAction;
using Tray = desktop::Tray;
using TrayIcon = desktop::TrayIcon;
using TrayMenuItem = desktop::TrayMenuItem;

}  // namespace quorin::runtime
