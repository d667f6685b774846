#include "quorin/lib/desktop/tray.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "quorin/lib/desktop/bus.h"
#include "quorin/lib/desktop/state_ref.h"
#include "quorin/lib/desktop/tray_menu.h"
#include "quorin/lib/desktop/tray_protocol.h"
#include "quorin/lib/logger/custom.h"

namespace quorin::desktop {
namespace {

using namespace tray_protocol;

constexpr int kPatienceMs = 5000;
constexpr const char* kNoHost =
    "no tray host on the session bus: nothing answers as org.kde.StatusNotifierWatcher";

struct IconParts {
  std::string themePath;
  std::string name;
};

// A file becomes a theme folder and a name in it (tray.h).
IconParts SplitIcon(const std::string& icon) {
  if (icon.empty() || icon.front() != '/') return {"", icon};
  gchar* folder = g_path_get_dirname(icon.c_str());
  gchar* base = g_path_get_basename(icon.c_str());
  std::string name(base);
  if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  IconParts parts{folder, name};
  g_free(folder);
  g_free(base);
  return parts;
}

GDBusNodeInfo* Introspection() {
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return info;
}

GVariant* EmptyPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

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
  void changed(int what) {
    auto item = [&](const char* signal) {
      g_dbus_connection_emit_signal(bus->connection(), nullptr, kItemPath, kItemInterface, signal,
                                    nullptr, nullptr);
    };
    if (what & kIcon) item("NewIcon");
    if (what & kTooltip) item("NewToolTip");
    if (what & kMenu) {
      guint32 now;
      {
        std::lock_guard lock(mu);
        now = revision;
      }
      g_dbus_connection_emit_signal(bus->connection(), nullptr, kMenuPath, kMenuInterface,
                                    "LayoutUpdated", g_variant_new("(ui)", now, 0), nullptr);
    }
  }

  // Bus thread.
  static GVariant* itemProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* property, GError**, gpointer data) {
    auto* s = Kept<State>(data);
    std::lock_guard lock(s->mu);
    const IconParts icon = SplitIcon(s->icon.Icon);
    const std::string title = s->icon.Title.empty() ? s->appName : s->icon.Title;
    const std::string_view p(property);
    if (p == "Category") return g_variant_new_string("ApplicationStatus");
    if (p == "Id") return g_variant_new_string(s->appName.c_str());
    if (p == "Title") return g_variant_new_string(title.c_str());
    if (p == "Status") return g_variant_new_string("Active");
    if (p == "WindowId") return g_variant_new_int32(0);
    if (p == "IconThemePath") return g_variant_new_string(icon.themePath.c_str());
    if (p == "IconName") return g_variant_new_string(icon.name.c_str());
    if (p == "ToolTip") {
      return g_variant_new("(s@a(iiay)ss)", icon.name.c_str(), EmptyPixmaps(), title.c_str(),
                           s->icon.Tooltip.c_str());
    }
    if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (p == "Menu") return g_variant_new_object_path(kMenuPath);
    if (p.ends_with("Pixmap")) return EmptyPixmaps();
    return g_variant_new_string("");  // the overlay, attention icon and movie: none
  }

  // Bus thread.
  static void itemCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                       gpointer data) {
    auto* s = Kept<State>(data);
    if (g_str_equal(method, "Activate")) {
      gint32 x = 0, y = 0;
      g_variant_get(parameters, "(ii)", &x, &y);
      s->events->Emit("quorin:tray:activate", List{Value(x), Value(y)});
    }
    // The menu is the host's to show (ItemIsMenu is false, Menu is set); the rest asks nothing.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant* menuProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* property, GError**, gpointer) {
    const std::string_view p(property);
    if (p == "Version") return g_variant_new_uint32(3);
    if (p == "TextDirection") return g_variant_new_string("ltr");
    if (p == "Status") return g_variant_new_string("normal");
    return g_variant_new_strv(nullptr, 0);  // IconThemePath
  }

  // Bus thread.
  void menuEvent(gint32 id, const gchar* eventId) {
    std::string chosen;
    {
      std::lock_guard lock(mu);
      const std::string* found = layout.EventID(id);
      if (!found || !g_str_equal(eventId, "clicked")) return;
      chosen = *found;
    }
    events->Emit("quorin:tray:menu", List{Value(chosen)});
  }

  static void menuCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                       gpointer data) {
    auto* s = Kept<State>(data);
    const std::string_view m(method);
    if (m == "GetLayout") {
      gint32 parent = 0, depth = -1;
      g_variant_get(parameters, "(ii@as)", &parent, &depth, nullptr);
      std::lock_guard lock(s->mu);
      GVariant* layout = s->layout.Layout(parent, depth);
      if (!layout) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "no menu item %d", parent);
        return;
      }
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(u@(ia{sv}av))", s->revision, layout));
    } else if (m == "GetGroupProperties") {
      GVariantIter* ids = nullptr;
      g_variant_get(parameters, "(ai@as)", &ids, nullptr);
      GVariantBuilder out;
      g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
      {
        std::lock_guard lock(s->mu);
        gint32 id;
        while (g_variant_iter_next(ids, "i", &id)) {
          if (GVariant* props = s->layout.Properties(id)) {
            g_variant_builder_add(&out, "(i@a{sv})", id, props);
          }
        }
      }
      g_variant_iter_free(ids);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
    } else if (m == "GetProperty") {
      gint32 id = 0;
      const gchar* name = nullptr;
      g_variant_get(parameters, "(i&s)", &id, &name);
      GVariant* value = nullptr;
      {
        std::lock_guard lock(s->mu);
        if (GVariant* props = s->layout.Properties(id)) {
          g_variant_ref_sink(props);
          value = g_variant_lookup_value(props, name, nullptr);
          g_variant_unref(props);
        }
      }
      if (!value) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "no property %s of menu item %d", name, id);
        return;
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
      g_variant_unref(value);
    } else if (m == "Event") {
      gint32 id = 0;
      const gchar* eventId = nullptr;
      g_variant_get(parameters, "(i&s@vu)", &id, &eventId, nullptr, nullptr);
      s->menuEvent(id, eventId);
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (m == "EventGroup") {
      GVariantIter* events = nullptr;
      g_variant_get(parameters, "(a(isvu))", &events);
      gint32 id;
      const gchar* eventId;
      while (g_variant_iter_loop(events, "(i&svu)", &id, &eventId, nullptr, nullptr)) {
        s->menuEvent(id, eventId);
      }
      g_variant_iter_free(events);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)",
          g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    } else if (m == "AboutToShow") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else {  // AboutToShowGroup
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                    g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    }
  }

  // Bus thread. Exports the item and its menu.
  Error exportObjects() {
    static const GDBusInterfaceVTable itemTable{itemCall, itemProperty, nullptr, {}};
    static const GDBusInterfaceVTable menuTable{menuCall, menuProperty, nullptr, {}};
    GError* error = nullptr;
    itemObject = g_dbus_connection_register_object(
        bus->connection(), kItemPath, g_dbus_node_info_lookup_interface(Introspection(), kItemInterface),
        &itemTable, Keep(shared_from_this()), Release<State>, &error);
    if (itemObject) {
      menuObject = g_dbus_connection_register_object(
          bus->connection(), kMenuPath, g_dbus_node_info_lookup_interface(Introspection(), kMenuInterface),
          &menuTable, Keep(shared_from_this()), Release<State>, &error);
    }
    if (menuObject) return {};
    Error err("cannot export the tray icon: " + std::string(error->message));
    g_error_free(error);
    unexportObjects();
    return err;
  }

  void unexportObjects() {
    if (itemObject) g_dbus_connection_unregister_object(bus->connection(), itemObject);
    if (menuObject) g_dbus_connection_unregister_object(bus->connection(), menuObject);
    itemObject = menuObject = 0;
  }

  // Any thread but the bus thread, which must stay free to answer the watcher's questions.
  Error registerWithWatcher() {
    auto reply = CallSync(bus, kWatcherName, kWatcherPath, kWatcherInterface,
                          "RegisterStatusNotifierItem", g_variant_new("(s)", busName.c_str()),
                          kPatienceMs);
    if (!reply) {
      Error err(CallFailure(reply.error(), kNoHost));
      g_error_free(reply.error());
      return err;
    }
    g_variant_unref(*reply);
    auto host = CallSync(bus, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"),
                         kPatienceMs);
    if (!host) {
      g_error_free(host.error());
      return {};
    }
    GVariant* value = nullptr;
    g_variant_get(*host, "(v)", &value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && !g_variant_get_boolean(value)) {
      log->Warn("The tray's watcher has no host yet: the icon shows once one comes");
    }
    g_variant_unref(value);
    g_variant_unref(*host);
    return {};
  }

  // Any thread. Owns (true) or gives up the item's bus name.
  Error name(bool own) {
    GVariant* parameters = own ? g_variant_new("(su)", busName.c_str(), 4u /* do not queue */)
                               : g_variant_new("(s)", busName.c_str());
    auto reply = CallSync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", own ? "RequestName" : "ReleaseName", parameters,
                          kPatienceMs);
    if (!reply) {
      Error err("cannot own the tray icon's bus name: " + std::string(reply.error()->message));
      g_error_free(reply.error());
      return err;
    }
    g_variant_unref(*reply);
    return {};
  }

  // Bus thread. A watcher that comes back has forgotten the icon.
  static void watcherAppeared(GDBusConnection* connection, const gchar*, const gchar*, gpointer data) {
    auto* s = Kept<State>(data);
    if (!s->watcherLost) return;
    s->watcherLost = false;
    g_dbus_connection_call(connection, kWatcherName, kWatcherPath, kWatcherInterface,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", s->busName.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, kPatienceMs, nullptr, nullptr, nullptr);
    s->log->Info("The tray's watcher came back: the icon is registered again");
  }

  static void watcherVanished(GDBusConnection*, const gchar*, gpointer data) {
    Kept<State>(data)->watcherLost = true;
  }
};

Tray::Tray(interfaces::EventManager* events, std::string appName)
    : state_(std::make_shared<State>()) {
  static std::atomic<int> count = 0;
  state_->events = events;
  if (appName.empty()) {
    const char* program = g_get_prgname();
    appName = program ? program : "quorin";
  }
  state_->appName = std::move(appName);
  state_->busName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                    std::to_string(++count);
}

Tray::~Tray() { Hide(); }

Error Tray::Show(const TrayIcon& icon) {
  State& s = *state_;
  // One Show or Hide at a time. The state's own lock is never held across a bus call: the
  // watcher asks for the icon's properties while it registers it.
  std::lock_guard showing(s.showMu);
  {
    std::lock_guard lock(s.mu);
    s.icon = TrayIcon{icon.Icon, icon.Tooltip, icon.Title, {}};
    s.layout = TrayMenuLayout(icon.Menu);
    ++s.revision;
  }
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
  Error err;
  s.bus->Run([&] { err = s.exportObjects(); });
  // The name after the objects, so that the item is complete when the watcher sees it.
  if (!err && !(err = s.name(true))) err = s.registerWithWatcher();
  if (err) {
    s.log->Error("Cannot show the tray icon: " + err.message());
    s.name(false);
    s.bus->Run([&] { s.unexportObjects(); });
    return err;
  }
  s.bus->Run([&] {
    s.watcherLost = false;
    if (s.watch == 0) {
      s.watch = g_bus_watch_name_on_connection(s.bus->connection(), kWatcherName,
                                               G_BUS_NAME_WATCHER_FLAGS_NONE, State::watcherAppeared,
                                               State::watcherVanished, Keep(s.shared_from_this()),
                                               Release<State>);
    }
  });
  s.shown = true;
  return {};
}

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
    ++state_->revision;
  }
  if (state_->shown) state_->changed(State::kMenu);
  return {};
}

Error Tray::Hide() {
  State& s = *state_;
  std::lock_guard showing(s.showMu);
  if (!s.shown) return {};
  s.shown = false;
  // Releasing the name is what tells the watcher and the host that the icon has gone.
  Error err = s.name(false);
  s.bus->Run([&] {
    if (s.watch) g_bus_unwatch_name(s.watch);
    s.watch = 0;
    s.unexportObjects();
  });
  return err;
}

std::unique_ptr<Tray> NewTray(interfaces::EventManager* events, std::string appName) {
  return std::make_unique<Tray>(events, std::move(appName));
}

}  // namespace quorin::desktop
