// The tray icon's objects on the bus: the status notifier item, whose properties a host reads,
// and its com.canonical.dbusmenu menu. Everything here runs on the bus thread.

#include <string>
#include <string_view>

#include "quorin/lib/desktop/state_ref.h"
#include "quorin/lib/desktop/tray_protocol.h"
#include "quorin/lib/desktop/tray_state.h"

namespace quorin::desktop {
namespace {

using namespace tray_protocol;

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

GVariant* itemProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* property, GError**, gpointer data) {
  auto* s = Kept<Tray::State>(data);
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

void itemCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* s = Kept<Tray::State>(data);
  if (g_str_equal(method, "Activate")) {
    gint32 x = 0, y = 0;
    g_variant_get(parameters, "(ii)", &x, &y);
    s->events->Emit("quorin:tray:activate", List{Value(x), Value(y)});
  }
  // The menu is the host's to show (ItemIsMenu is false, Menu is set); the rest asks nothing.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* menuProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* property, GError**, gpointer) {
  const std::string_view p(property);
  if (p == "Version") return g_variant_new_uint32(3);
  if (p == "TextDirection") return g_variant_new_string("ltr");
  if (p == "Status") return g_variant_new_string("normal");
  return g_variant_new_strv(nullptr, 0);  // IconThemePath
}

void menuCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* s = Kept<Tray::State>(data);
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
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  } else if (m == "AboutToShow") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else {  // AboutToShowGroup
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  }
}

}  // namespace

void Tray::State::menuEvent(gint32 id, const gchar* eventId) {
  std::string chosen;
  {
    std::lock_guard lock(mu);
    const std::string* found = layout.EventID(id);
    if (!found || !g_str_equal(eventId, "clicked")) return;
    chosen = *found;
  }
  events->Emit("quorin:tray:menu", List{Value(chosen)});
}

Error Tray::State::exportObjects() {
  static const GDBusInterfaceVTable itemTable{itemCall, itemProperty, nullptr, {}};
  static const GDBusInterfaceVTable menuTable{menuCall, menuProperty, nullptr, {}};
  GError* error = nullptr;
  itemObject = g_dbus_connection_register_object(
      bus->connection(), kItemPath,
      g_dbus_node_info_lookup_interface(Introspection(), kItemInterface), &itemTable,
      Keep(shared_from_this()), Release<State>, &error);
  if (itemObject) {
    menuObject = g_dbus_connection_register_object(
        bus->connection(), kMenuPath,
        g_dbus_node_info_lookup_interface(Introspection(), kMenuInterface), &menuTable,
        Keep(shared_from_this()), Release<State>, &error);
  }
  if (menuObject) return {};
  Error err("cannot export the tray icon: " + std::string(error->message));
  g_error_free(error);
  unexportObjects();
  return err;
}

void Tray::State::unexportObjects() {
  if (itemObject) g_dbus_connection_unregister_object(bus->connection(), itemObject);
  if (menuObject) g_dbus_connection_unregister_object(bus->connection(), menuObject);
  itemObject = menuObject = 0;
}

}  // namespace quorin::desktop
