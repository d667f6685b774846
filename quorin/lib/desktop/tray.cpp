// The tray icon's operations and its registration with the watcher; the objects it exports on
// the bus are in tray_objects.cpp.

#include "quorin/lib/desktop/tray.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "quorin/lib/desktop/state_ref.h"
#include "quorin/lib/desktop/tray_protocol.h"
#include "quorin/lib/desktop/tray_state.h"

namespace quorin::desktop {
namespace {

using namespace tray_protocol;

constexpr int kPatienceMs = 5000;
constexpr const char* kNoHost =
    "no tray host on the session bus: nothing answers as org.kde.StatusNotifierWatcher";

}  // namespace

// Announces changes without carrying the new values, except for the menu's revision; a host asks
// for the rest afterwards. `what` is a set of bits, so one call can announce several changes. The
// new state must be stored before this is called.
void Tray::State::changed(int what) {
  auto item = [&](const char* signal) {
    g_dbus_connection_emit_signal(bus->connection(), nullptr, kItemPath, kItemInterface, signal,
                                  nullptr, nullptr);
  };
  if (what & kIcon) {
    item("NewIcon");
    item("NewTitle");
  }
  if (what & kTooltip) item("NewToolTip");
  if (what & kMenu) {
    guint32 now;
    {
      std::lock_guard lock(mu);
      // Copied out so that the lock is free again before the signal is sent. Callers let go of
      // `mu` first, as it is taken here.
      now = revision;
    }
    // The second number is the parent whose layout changed; 0 is the root, so the host reads the
    // whole menu again.
    g_dbus_connection_emit_signal(bus->connection(), nullptr, kMenuPath, kMenuInterface,
                                  "LayoutUpdated", g_variant_new("(ui)", now, 0), nullptr);
  }
}

// Needs the objects exported and the name owned, because the watcher is given only the name and
// looks the item up by it. Only the first call decides the result.
Error Tray::State::registerWithWatcher() {
  auto reply =
      CallSync(bus, kWatcherName, kWatcherPath, kWatcherInterface, "RegisterStatusNotifierItem",
               g_variant_new("(s)", busName.c_str()), kPatienceMs);
  if (!reply) {
    Error err(CallFailure(reply.error(), kNoHost));
    g_error_free(reply.error());
    return err;
  }
  g_variant_unref(*reply);
  auto host = CallSync(bus, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"),
                       kPatienceMs);
  // The icon is registered by now, so a watcher that cannot tell about its host is no reason to
  // fail.
  if (!host) {
    g_error_free(host.error());
    return {};
  }
  GVariant* value = nullptr;
  g_variant_get(*host, "(v)", &value);
  // The type is tested first because g_variant_get_boolean requires a boolean. A value of any
  // other type is passed over without a warning.
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && !g_variant_get_boolean(value)) {
    log->Warn("The tray's watcher has no host yet: the icon shows once one comes");
  }
  g_variant_unref(value);
  g_variant_unref(*host);
  return {};
}

Error Tray::State::name(bool own) {
  GVariant* parameters = own ? g_variant_new("(su)", busName.c_str(), 4u /* do not queue */)
                             : g_variant_new("(s)", busName.c_str());
  auto reply =
      CallSync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
               own ? "RequestName" : "ReleaseName", parameters, kPatienceMs);
  if (!reply) {
    Error err("cannot own the tray icon's bus name: " + std::string(reply.error()->message));
    g_error_free(reply.error());
    return err;
  }
  g_variant_unref(*reply);
  return {};
}

void Tray::State::watcherAppeared(GDBusConnection* connection, const gchar*, const gchar*,
                                  gpointer data) {
  auto* s = Kept<State>(data);
  // GIO also reports a watcher that was there when the watch began. The flag is false then, so the
  // icon is not registered twice; only vanishing followed by appearing gets past this line.
  if (!s->watcherLost) return;
  s->watcherLost = false;
  // No reply is waited for: this runs on the bus thread, and waiting would hold up the other work
  // of that thread.
  g_dbus_connection_call(connection, kWatcherName, kWatcherPath, kWatcherInterface,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", s->busName.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, kPatienceMs, nullptr, nullptr, nullptr);
  s->log->Info("The tray's watcher came back: the icon is registered again");
}

void Tray::State::watcherVanished(GDBusConnection*, const gchar*, gpointer data) {
  // Also called when the watch begins and the name has no owner, so a watcher lost just after
  // registration is noticed too.
  Kept<State>(data)->watcherLost = true;
}

Tray::Tray(interfaces::EventManager* events, std::string appName)
    : state_(std::make_shared<State>()) {
  static std::atomic<int> count = 0;
  state_->events = events;
  if (appName.empty()) {
    const char* program = g_get_prgname();
    appName = program ? program : "quorin";
  }
  state_->appName = std::move(appName);
  // The counter is shared by the whole process, so two icons in process 4242 get names ending in
  // -4242-1 and -4242-2. Nothing touches the bus before Show.
  state_->busName =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

Tray::~Tray() { Hide(); }

Error Tray::Show(const TrayIcon& icon) {
  State& s = *state_;
  // One Show or Hide at a time. The state's own lock is never held across a bus call: the
  // watcher asks for the icon's properties while it registers it.
  std::lock_guard showing(s.showMu);
  {
    std::lock_guard lock(s.mu);
    // The menu is left empty here because `layout` holds it. Both are stored before the objects
    // are exported, so the first request finds them complete.
    s.icon = TrayIcon{icon.Icon, icon.Tooltip, icon.Title, {}};
    s.layout = TrayMenuLayout(icon.Menu);
    ++s.revision;
  }
  // An icon already on the bus needs no new registration, only signals that tell the host to read
  // it again.
  if (s.shown) {
    s.changed(State::kIcon | State::kTooltip | State::kMenu);
    return {};
  }
  auto bus = Bus::Session();
  if (!bus) {
    s.log->Error("Cannot show the tray icon: " + bus.error().message());
    return bus.error();
  }
  s.bus = *bus;
  // Each step runs only if the one before it succeeded, so `err` keeps the first failure.
  Error err;
  s.bus->Run([&] { err = s.exportObjects(); });
  // The name after the objects, so that the item is complete when the watcher sees it.
  if (!err && !(err = s.name(true))) err = s.registerWithWatcher();
  if (err) {
    s.log->Error("Cannot show the tray icon: " + err.message());
    // Undoes what may have been done. The result is ignored so that the caller gets the original
    // error, and `shown` stays false, so another Show starts afresh.
    s.name(false);
    s.bus->Run([&] { s.unexportObjects(); });
    return err;
  }
  s.bus->Run([&] {
    s.watcherLost = false;
    // Watched from the bus thread, so that both callbacks run there and can share `watcherLost`
    // without a lock. Zero means that no watch exists.
    if (s.watch == 0) {
      s.watch = g_bus_watch_name_on_connection(
          s.bus->connection(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, State::watcherAppeared,
          State::watcherVanished, Keep(s.shared_from_this()), Release<State>);
    }
  });
  s.shown = true;
  return {};
}

// While the icon is hidden this only stores the value, and a later Show replaces it with its own.
Error Tray::SetIcon(const std::string& icon) {
  std::lock_guard showing(state_->showMu);
  {
    std::lock_guard lock(state_->mu);
    state_->icon.Icon = icon;
  }
  if (state_->shown) state_->changed(State::kIcon);
  return {};
}

Error Tray::SetTooltip(const std::string& tooltip) {
  std::lock_guard showing(state_->showMu);
  {
    std::lock_guard lock(state_->mu);
    state_->icon.Tooltip = tooltip;
  }
  if (state_->shown) state_->changed(State::kTooltip);
  return {};
}

Error Tray::SetMenu(std::vector<TrayMenuItem> menu) {
  std::lock_guard showing(state_->showMu);
  {
    std::lock_guard lock(state_->mu);
    state_->layout = TrayMenuLayout(menu);
    // Raised under the same lock that guards the new layout, so the two change together. If the
    // revision was 3, LayoutUpdated then carries 4.
    ++state_->revision;
  }
  if (state_->shown) state_->changed(State::kMenu);
  return {};
}

Error Tray::Hide() {
  State& s = *state_;
  std::lock_guard showing(s.showMu);
  if (!s.shown) return {};
  // Cleared first, so a second Hide, such as the destructor's, returns at once even if a step
  // below fails.
  s.shown = false;
  // Releasing the name is what tells the watcher and the host that the icon has gone.
  Error err = s.name(false);
  s.bus->Run([&] {
    // The watch ends along with the icon; otherwise a returning watcher would be given the name of
    // an icon that is hidden.
    if (s.watch) g_bus_unwatch_name(s.watch);
    s.watch = 0;
    s.unexportObjects();
  });
  // A failure to release the name is reported only after the rest has been taken down.
  return err;
}

std::unique_ptr<Tray> NewTray(interfaces::EventManager* events, std::string appName) {
  return std::make_unique<Tray>(events, std::move(appName));
}

}  // namespace quorin::desktop
