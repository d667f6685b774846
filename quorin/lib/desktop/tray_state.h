#pragma once
// The tray icon's state, shared by the icon's public operations (tray.cpp) and the objects it
// exports on the bus (tray_objects.cpp). Internal to the desktop package.

#include <memory>
#include <mutex>
#include <string>

#include <gio/gio.h>

#include "quorin/lib/desktop/bus.h"
#include "quorin/lib/desktop/tray.h"
#include "quorin/lib/desktop/tray_menu.h"
#include "quorin/lib/logger/custom.h"

namespace quorin::desktop {

struct Tray::State : std::enable_shared_from_this<Tray::State> {
  interfaces::EventManager* events;
  std::string appName;
  std::string busName;
  std::shared_ptr<logger::CustomLogger> log = logger::NewCustomLogger("Tray");

  // Held through Show, the setters and Hide, which alone write `bus` and `shown`.
  std::mutex showMu;
  Bus* bus = nullptr;
  bool shown = false;
  // What the host is shown; any thread, under mu.
  std::mutex mu;
  TrayIcon icon;
  TrayMenuLayout layout;
  guint32 revision = 1;

  // Bus thread only.
  guint itemObject = 0;
  guint menuObject = 0;
  guint watch = 0;
  bool watcherLost = false;

  static constexpr int kIcon = 1, kTooltip = 2, kMenu = 4;
  // Under showMu, while shown: tells the host what changed.
  void changed(int what);

  // Bus thread. Exports the item and its menu, or takes them back.
  Error exportObjects();
  void unexportObjects();
  // Bus thread: a host's event about menu item `id`.
  void menuEvent(gint32 id, const gchar* eventId);

  // Any thread but the bus thread, which must stay free to answer the watcher's questions.
  Error registerWithWatcher();
  // Any thread. Owns (true) or gives up the item's bus name.
  Error name(bool own);

  // Bus thread. A watcher that comes back has forgotten the icon.
  static void watcherAppeared(GDBusConnection* connection, const gchar*, const gchar*,
                              gpointer data);
  static void watcherVanished(GDBusConnection*, const gchar*, gpointer data);
};

}  // namespace quorin::desktop
