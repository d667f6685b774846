#pragma once
// Tray: an icon in the desktop's tray (its status notifier host), with a tooltip and a menu,
// spoken over the session bus: the icon is a StatusNotifierItem registered with the desktop's
// org.kde.StatusNotifierWatcher, its menu a com.canonical.dbusmenu object. Any thread.
//
// What the user does with it comes back as events of the event hub, to the page and the backend:
//   "quorin:tray:menu"      data: the ID (text) of the menu item chosen
//   "quorin:tray:activate"  data: x, y (numbers), where the icon was clicked on the screen
//
// Decisions where the protocol leaves room:
// - A file as the icon is given to the host as a theme folder (the file's folder) and a name
//   (the file's name without its extension), which hosts look up as any theme icon: PNG or SVG.
// - A watcher that has no host yet takes the registration (a host may come later); that is said
//   in a warning line. No watcher at all is an error.
// - Should the watcher go away and come back, the icon registers again by itself.

#include <memory>
#include <string>
#include <vector>

#include "quorin/lib/core/error.h"
#include "quorin/lib/interfaces/event_manager.h"

namespace quorin::desktop {

struct TrayMenuItem {
  std::string ID{};     // sent back in "quorin:tray:menu"; empty: the label
  std::string Label{};  // an underscore before a letter marks its access key
  bool Enabled = true;
  bool Separator = false;             // a line between items; the other fields are not used
  std::vector<TrayMenuItem> Items{};  // not empty: a submenu
};

struct TrayIcon {
  std::string Icon{};  // a theme's icon name ("mail-unread") or a file's absolute path
  std::string Tooltip{};
  std::string Title{};  // empty: the application's name
  std::vector<TrayMenuItem> Menu{};
};

class Tray {
 public:
  // `appName` is the icon's identity for the host; empty: the program's name.
  Tray(interfaces::EventManager* events, std::string appName);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Shows the icon, or changes the one shown. "no tray host on the session bus" when the
  // desktop has no status notifier watcher.
  Error Show(const TrayIcon& icon);
  // These change the icon shown; before Show they only set what Show will use.
  Error SetIcon(const std::string& icon);
  Error SetTooltip(const std::string& tooltip);
  Error SetMenu(std::vector<TrayMenuItem> menu);
  // Takes the icon out of the tray; a later Show brings it back.
  Error Hide();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

std::unique_ptr<Tray> NewTray(interfaces::EventManager* events, std::string appName = {});

}  // namespace quorin::desktop
