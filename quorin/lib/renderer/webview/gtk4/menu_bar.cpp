// The menu bar on GTK 4: a menu model shown by a GtkPopoverMenuBar above the page, one action
// per item in the window's action group "menu", and the accelerators in a shortcut controller of
// the window that sees each key before the focused web view does.

#include <string>
#include <utility>
#include <vector>

#include "quorin/lib/renderer/webview/shortcut.h"
#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/toolkit.h"
#include "quorin/lib/renderer/webview/window_state.h"

namespace quorin::renderer::webview::toolkit {
namespace {

// Menu labels are read with mnemonics: an underscore of the label itself is doubled.
std::string literal(const std::string& label) {
  std::string out;
  for (char c : label) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

struct ItemTarget {
  WindowState* w;
  std::string id;
};

void onActivate(GSimpleAction* action, GVariant*, gpointer data) {
  auto* t = static_cast<ItemTarget*>(data);
  std::optional<bool> checked;
  if (GVariant* state = g_action_get_state(G_ACTION(action))) {
    checked = !g_variant_get_boolean(state);
    g_variant_unref(state);
    g_simple_action_set_state(action, g_variant_new_boolean(*checked));
  }
  if (t->w->onMenuItem) t->w->onMenuItem(t->id, checked);
}

struct Builder {
  WindowState* w;
  GSimpleActionGroup* actions;
  GtkShortcutController* shortcuts;
  int next = 0;
  MenuShortcuts keys;  // one item per key

  // The entries of a submenu, in sections that separators divide.
  void fill(GMenu* menu, const std::vector<interfaces::MenuItem>& entries) {
    GMenu* section = g_menu_new();
    for (const auto& entry : entries) {
      if (entry.Type == interfaces::MenuItem::Kind::Separator) {
        g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
        g_object_unref(section);
        section = g_menu_new();
        continue;
      }
      append(section, entry);
    }
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
    g_object_unref(section);
  }

  void append(GMenu* menu, const interfaces::MenuItem& entry) {
    const std::string label = literal(entry.Label);
    if (!entry.Items.empty()) {
      GMenu* submenu = g_menu_new();
      fill(submenu, entry.Items);
      g_menu_append_submenu(menu, label.c_str(), G_MENU_MODEL(submenu));
      g_object_unref(submenu);
      return;
    }
    const std::string name = "item" + std::to_string(next++);
    GSimpleAction* action = entry.Type == interfaces::MenuItem::Kind::Check
                                ? g_simple_action_new_stateful(name.c_str(), nullptr,
                                                               g_variant_new_boolean(entry.Checked))
                                : g_simple_action_new(name.c_str(), nullptr);
    auto* target = new ItemTarget{w, entry.ID};
    g_signal_connect_data(
        action, "activate", G_CALLBACK(onActivate), target,
        [](gpointer p, GClosure*) { delete static_cast<ItemTarget*>(p); }, GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
    g_object_unref(action);
    const std::string detailed = "menu." + name;
    GMenuItem* item = g_menu_item_new(label.c_str(), detailed.c_str());
    if (!entry.Accelerator.empty()) {
      if (auto shortcut = keys.Take(entry.Accelerator)) {
        gchar* accel = gtk_accelerator_name(shortcut->key, shortcut->modifiers);
        g_menu_item_set_attribute(item, "accel", "s", accel);
        g_free(accel);
        gtk_shortcut_controller_add_shortcut(
            shortcuts, gtk_shortcut_new(gtk_keyval_trigger_new(shortcut->key, shortcut->modifiers),
                                        gtk_named_action_new(detailed.c_str())));
      }
    }
    g_menu_append_item(menu, item);
    g_object_unref(item);
  }
};

}  // namespace

Error SetMenuBar(WindowState* w, const interfaces::Menu& menu) {
  GObjectRef<GSimpleActionGroup> actions(g_simple_action_group_new());
  GtkEventController* controller = gtk_shortcut_controller_new();  // ours until the window takes it
  Builder builder{w, actions.get(), GTK_SHORTCUT_CONTROLLER(controller), 0, {}};
  GObjectRef<GMenu> model(g_menu_new());
  for (const auto& entry : menu) builder.append(model.get(), entry);
  if (builder.keys.failed()) {
    g_object_unref(controller);
    return builder.keys.failed();
  }
  if (w->menuBar) gtk_box_remove(GTK_BOX(w->content), w->menuBar);
  if (w->menuShortcuts)
    gtk_widget_remove_controller(w->topWindow, GTK_EVENT_CONTROLLER(w->menuShortcuts));
  w->menuBar = nullptr;
  w->menuShortcuts = nullptr;
  if (menu.empty()) {
    gtk_widget_insert_action_group(w->topWindow, "menu", nullptr);
    g_object_unref(controller);
    return {};
  }
  gtk_widget_insert_action_group(w->topWindow, "menu", G_ACTION_GROUP(actions.get()));
  // In the capture phase, on the window: before the web view, which would take the key.
  gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
  gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(controller), GTK_SHORTCUT_SCOPE_GLOBAL);
  gtk_widget_add_controller(w->topWindow, controller);
  w->menuShortcuts = controller;
  GtkWidget* bar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(model.get()));
  gtk_box_prepend(GTK_BOX(w->content), bar);
  w->menuBar = bar;
  return {};
}

}  // namespace quorin::renderer::webview::toolkit
