// The menu bar on GTK 3: a GtkMenuBar packed above the page, its accelerators in an accel group
// of the window. The window handles accelerators before the focused web view sees the key.

#include <string>
#include <utility>
#include <vector>

#include "quorin/lib/renderer/webview/shortcut.h"
#include "quorin/lib/renderer/webview/toolkit.h"
#include "quorin/lib/renderer/webview/window_state.h"

namespace quorin::renderer::webview::toolkit {
namespace {

// The ID travels with the item rather than in the signal's data, so one handler with only the
// window bound to it serves all the items that have no submenu. For a plain item checked stays
// empty, which tells it apart from a check item that is now off.
void onActivate(GtkMenuItem* item, gpointer data) {
  auto* w = static_cast<WindowState*>(data);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "quorin-menu-id"));
  if (!id || !w->onMenuItem) return;
  std::optional<bool> checked;
  // Connected after the item's own handler, which has toggled it.
  if (GTK_IS_CHECK_MENU_ITEM(item)) {
    checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) != FALSE;
  }
  w->onMenuItem(id, checked);
}

struct Builder {
  WindowState* w;
  GtkAccelGroup* accelerators;
  MenuShortcuts keys;  // one item per key

  // Recurses through submenus. An entry with children returns before the ID, handler and
  // accelerator are attached, so those of its own are ignored and only its label shows.
  GtkWidget* item(const interfaces::MenuItem& entry) {
    using Kind = interfaces::MenuItem::Kind;
    if (entry.Type == Kind::Separator) return gtk_separator_menu_item_new();
    GtkWidget* widget = entry.Type == Kind::Check
                            ? gtk_check_menu_item_new_with_label(entry.Label.c_str())
                            : gtk_menu_item_new_with_label(entry.Label.c_str());
    if (entry.Type == Kind::Check) {
      // Done before the handler is connected below: setting a check item active emits "activate",
      // which would otherwise report the initial state as a user's choice.
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), entry.Checked);
    }
    if (!entry.Items.empty()) {
      GtkWidget* submenu = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
      for (const auto& child : entry.Items) {
        gtk_menu_shell_append(GTK_MENU_SHELL(submenu), item(child));
      }
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
      return widget;
    }
    // The widget owns this copy of the ID, so the handler does not depend on the caller's menu
    // still existing.
    g_object_set_data_full(G_OBJECT(widget), "quorin-menu-id", g_strdup(entry.ID.c_str()), g_free);
    g_signal_connect_data(widget, "activate", G_CALLBACK(onActivate), w, nullptr, G_CONNECT_AFTER);
    if (!entry.Accelerator.empty()) {
      // An accelerator that yields no shortcut still leaves a usable item here; SetMenuBar asks
      // for failure once, after the whole tree is built.
      if (auto shortcut = keys.Take(entry.Accelerator)) {
        gtk_widget_add_accelerator(widget, "activate", accelerators, shortcut->key,
                                   shortcut->modifiers, GTK_ACCEL_VISIBLE);
      }
    }
    return widget;
  }
};

}  // namespace

// The new bar is built completely before the old one is touched, so a failed accelerator leaves
// the window with its previous menu and shortcuts.
Error SetMenuBar(WindowState* w, const interfaces::Menu& menu) {
  GtkAccelGroup* accelerators = gtk_accel_group_new();
  Builder builder{w, accelerators, {}};
  GtkWidget* bar = gtk_menu_bar_new();
  // A new widget's reference is floating. Sinking it gives this function one of its own, which
  // each way out below releases.
  g_object_ref_sink(bar);
  for (const auto& entry : menu) {
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), builder.item(entry));
  }
  if (builder.keys.failed()) {
    gtk_widget_destroy(bar);
    g_object_unref(bar);
    g_object_unref(accelerators);
    return builder.keys.failed();
  }
  if (w->menuBar) gtk_widget_destroy(w->menuBar);
  if (w->menuShortcuts) {
    gtk_window_remove_accel_group(GTK_WINDOW(w->topWindow), GTK_ACCEL_GROUP(w->menuShortcuts));
    g_object_unref(w->menuShortcuts);
  }
  w->menuBar = nullptr;
  w->menuShortcuts = nullptr;
  // An empty menu means no bar: the old one is already gone and both fields are null.
  if (menu.empty()) {
    gtk_widget_destroy(bar);
    g_object_unref(bar);
    g_object_unref(accelerators);
    return {};
  }
  gtk_window_add_accel_group(GTK_WINDOW(w->topWindow), accelerators);
  gtk_box_pack_start(GTK_BOX(w->content), bar, FALSE, FALSE, 0);
  // Index 0 puts the bar ahead of whatever else is packed from the box's start.
  gtk_box_reorder_child(GTK_BOX(w->content), bar, 0);
  g_object_unref(bar);  // the box holds it now
  gtk_widget_show_all(bar);
  w->menuBar = bar;
  // The reference from gtk_accel_group_new is kept here, and the next call releases it.
  w->menuShortcuts = accelerators;
  return {};
}

}  // namespace quorin::renderer::webview::toolkit
