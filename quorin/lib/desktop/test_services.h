/*
 * Plays the far side of the desktop protocols, so that tests can see what the framework sends and
 * answer it. The two servers export an object on the peer's connection and then take the
 * well-known name; calls arrive on the peer's thread and are recorded under a mutex, and the test
 * reads copies from its own thread. The free functions act as a tray host instead: they call the
 * item's menu object and unpack the reply. A server keeps a reference to its Peer and uses it
 * while being destroyed, so the Peer must outlive it.
 */
#pragma once
// For tests: the desktop's services played on a Peer (test_bus.h), as small as the framework's
// side needs them: a notification server and a status notifier watcher.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

#include "quorin/lib/desktop/test_bus.h"

namespace quorin::desktop::testing {

// GDBus checks incoming calls against this description before onCall runs, so the handler can
// unpack the arguments without testing their types. A method not listed here is refused by GDBus
// itself.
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

  // `invoke`, when given, is the action the server reports as chosen right after each notification.
  explicit NotificationServer(Peer& peer, std::string invoke = {})
      : peer_(peer), invoke_(std::move(invoke)) {
    // Registered on the peer's thread because GDBus delivers an object's calls to the main context
    // of the thread that registered it.
    peer_.Run([this] {
      static const GDBusInterfaceVTable table{onCall, nullptr, nullptr, {}};
      info_ = g_dbus_node_info_new_for_xml(kServerXml, nullptr);
      object_ =
          g_dbus_connection_register_object(peer_.connection(), "/org/freedesktop/Notifications",
                                            info_->interfaces[0], &table, this, nullptr, nullptr);
    });
    // Taken after the object is registered, so that a client that finds the name also finds the
    // object behind it.
    owned_ = peer_.Own("org.freedesktop.Notifications");
  }
  // Runs the constructor's steps backwards. Unregistering happens on the thread that runs onCall,
  // so the two cannot overlap, and no later call reaches a destroyed server through `this`.
  ~NotificationServer() {
    peer_.Own("org.freedesktop.Notifications", false);
    peer_.Run([this] { g_dbus_connection_unregister_object(peer_.connection(), object_); });
    g_dbus_node_info_unref(info_);
  }
  bool owned() const { return owned_; }

  std::vector<Received> received() {
    // The copy is made under the lock, since the peer's thread may be appending at the same time.
    std::lock_guard lock(mu_);
    return received_;
  }
  std::vector<guint32> closed() {
    std::lock_guard lock(mu_);
    return closed_;
  }
  void Signal(const char* name, GVariant* parameters) {
    // The null destination makes it a broadcast, which reaches the connections subscribed to it.
    // It takes no lock, so onCall can use it while holding the mutex.
    g_dbus_connection_emit_signal(peer_.connection(), nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", name, parameters, nullptr);
  }

 private:
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer data) {
    auto* self = static_cast<NotificationServer*>(data);
    std::lock_guard lock(self->mu_);
    if (g_str_equal(method, "CloseNotification")) {
      guint32 id;
      g_variant_get(parameters, "(u)", &id);
      self->closed_.push_back(id);
      // The method has no out arguments, hence the null value. Only the request is recorded; a
      // test that wants NotificationClosed sends it with Signal.
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    // These point into `parameters` and are valid only during the call; Received copies them into
    // strings.
    const gchar *app, *icon, *title, *body;
    guint32 replaces;
    GVariantIter* actions;
    gint32 timeout;
    // "as" yields an iterator that has to be freed, while the null for "@a{sv}" skips the hints.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &title, &body,
                  &actions, nullptr, &timeout);
    Received r{app, icon, title, body, {}, timeout};
    const gchar* action;
    while (g_variant_iter_next(actions, "&s", &action)) r.actions.push_back(action);
    g_variant_iter_free(actions);
    self->received_.push_back(r);
    // Counted after the push, so the first notification gets 41 and the second 42. Closing one
    // does not free its number.
    const auto id = static_cast<guint32>(40 + self->received_.size());
    // The reply leaves before the signal below, so the client knows the id by the time an action
    // for it arrives.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    if (!self->invoke_.empty())
      self->Signal("ActionInvoked", g_variant_new("(us)", id, self->invoke_.c_str()));
  }

  Peer& peer_;
  std::string invoke_;
  GDBusNodeInfo* info_ = nullptr;
  guint object_ = 0;
  bool owned_ = false;
  std::mutex mu_;
  std::vector<Received> received_;
  std::vector<guint32> closed_;
};

constexpr const char* kWatcherXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  </interface>
</node>)xml";

// A watcher that keeps the names of the items registered with it.
class Watcher {
 public:
  // `registered`, when given, runs on a thread of its own with each item's bus name as it
  // registers, as a host would then look at it.
  explicit Watcher(Peer& peer, std::function<void(std::string)> registered = {})
      : peer_(peer), on_registered_(std::move(registered)) {
    // Parsed once here and not in Start, so that Stop and Start can be repeated on the same
    // description.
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
      object_ =
          g_dbus_connection_register_object(peer_.connection(), "/StatusNotifierWatcher",
                                            info_->interfaces[0], &table, this, nullptr, nullptr);
    });
    // The name comes last, because a client that watches for it may register the moment it
    // appears.
    owned_ = peer_.Own("org.kde.StatusNotifierWatcher");
  }
  void Stop() {
    // Zero means stopped, so the destructor can follow an explicit Stop without giving up the name
    // twice.
    if (!object_) return;
    peer_.Own("org.kde.StatusNotifierWatcher", false);
    peer_.Run([this] { g_dbus_connection_unregister_object(peer_.connection(), object_); });
    object_ = 0;
  }
  bool owned() const { return owned_; }

  // The registrations so far, waited for until there are `count`, 5 s at most.
  std::vector<std::string> Registered(std::size_t count) {
    std::unique_lock lock(mu_);
    // After a timeout the list is shorter than `count`, so callers check its size. Stop does not
    // clear it: an item registered before and again after a restart counts as two.
    cv_.wait_for(lock, std::chrono::seconds(5), [&] { return registered_.size() >= count; });
    return registered_;
  }

 private:
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Watcher*>(data);
    const gchar* service;
    // The interface has a single method, so its name is not looked at. `service` points into the
    // message and is copied wherever it is kept.
    g_variant_get(parameters, "(&s)", &service);
    {
      std::lock_guard lock(self->mu_);
      self->registered_.push_back(service);
    }
    self->cv_.notify_all();
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Run on its own thread so that a callback that calls the item does not hold up the peer's
    // thread. The thread has copies of the function and the name, but whatever the function refers
    // to must outlive it, as nothing joins it.
    if (self->on_registered_) std::thread(self->on_registered_, std::string(service)).detach();
  }
  static GVariant* onProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar*, GError**, gpointer) {
    // The watcher has one property, so no name is tested: a host is always reported as present.
    return g_variant_new_boolean(TRUE);
  }

  Peer& peer_;
  std::function<void(std::string)> on_registered_;
  GDBusNodeInfo* info_;
  guint object_ = 0;
  bool owned_ = false;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> registered_;
};

// One menu item as a host sees it in the layout.
struct ShownItem {
  // The number by which ClickMenuItem addresses the item.
  int id;
  std::string label;  // "-" for a separator
  bool enabled;
  std::vector<ShownItem> items;
};

// Reads the submenu of one layout node, of type (ia{sv}av): id, properties, children. It calls
// itself for each child, so a leaf ends the recursion with an empty list.
inline std::vector<ShownItem> Children(GVariant* node) {
  std::vector<ShownItem> out;
  GVariant* children = g_variant_get_child_value(node, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // Each child is wrapped in a variant, so it takes two steps to reach the node inside.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id;
    GVariant* props;
    g_variant_get(child, "(i@a{sv}@av)", &id, &props, nullptr);
    // The menu protocol leaves out properties that have their default value, and g_variant_lookup
    // does not touch its output when the key is missing. These initial values therefore stand for
    // an ordinary, enabled item without a label.
    const gchar* label = "";
    const gchar* type = "";
    gboolean enabled = TRUE;
    g_variant_lookup(props, "label", "&s", &label);
    g_variant_lookup(props, "type", "&s", &type);
    g_variant_lookup(props, "enabled", "b", &enabled);
    out.push_back(
        {id, g_str_equal(type, "separator") ? "-" : label, enabled != FALSE, Children(child)});
    // Released only after push_back, because `label` and `type` point into the properties.
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  return out;
}

// The whole menu of the item at the bus name `item`, as a host gets it, and its revision.
inline std::vector<ShownItem> MenuOf(Peer& peer, const std::string& item,
                                     guint32* revision = nullptr) {
  // Parent 0 is the root, depth -1 asks for all levels, and an empty list of names asks for all
  // properties.
  GVariant* reply = peer.Call(item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                              g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  // A failed call looks the same as an empty menu, and `revision` is left as it was.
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

// Clicks the menu item `id` as a host does.
inline void ClickMenuItem(Peer& peer, const std::string& item, int id) {
  // The call waits for the item's reply, so the item has answered the click when this returns. A
  // failure is ignored.
  GVariant* reply = peer.Call(item, "/MenuBar", "com.canonical.dbusmenu", "Event",
                              g_variant_new("(isvu)", id, "clicked", g_variant_new_string(""), 0u));
  if (reply) g_variant_unref(reply);
}

}  // namespace quorin::desktop::testing
