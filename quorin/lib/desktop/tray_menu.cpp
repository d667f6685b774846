#include "quorin/lib/desktop/tray_menu.h"

namespace quorin::desktop {

TrayMenuLayout::TrayMenuLayout() {
  Node root;
  root.root = true;
  nodes_.push_back(std::move(root));
}

TrayMenuLayout::TrayMenuLayout(const std::vector<TrayMenuItem>& menu) : TrayMenuLayout() {
  for (const auto& item : menu) add(item, 0);
}

void TrayMenuLayout::add(const TrayMenuItem& item, int parent) {
  const int id = static_cast<int>(nodes_.size());
  Node node;
  node.id = item.ID.empty() ? item.Label : item.ID;
  node.label = item.Label;
  node.enabled = item.Enabled;
  node.separator = item.Separator;
  nodes_.push_back(std::move(node));
  nodes_[parent].children.push_back(id);
  if (item.Separator) return;
  for (const auto& child : item.Items) add(child, id);
}

GVariant* TrayMenuLayout::Properties(int id) const {
  if (id < 0 || id >= static_cast<int>(nodes_.size())) return nullptr;
  const Node& node = nodes_[id];
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  // Hosts take a missing property as its default: enabled, visible, a standard item.
  if (node.separator) {
    g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("separator"));
  } else if (!node.root) {
    g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(node.label.c_str()));
    if (!node.enabled)
      g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(FALSE));
  }
  if (!node.children.empty()) {
    g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
  }
  return g_variant_builder_end(&props);
}

GVariant* TrayMenuLayout::Layout(int parent, int depth) const {
  GVariant* props = Properties(parent);
  if (!props) return nullptr;
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (depth != 0) {
    for (int child : nodes_[parent].children) {
      g_variant_builder_add(&children, "v", Layout(child, depth < 0 ? -1 : depth - 1));
    }
  }
  return g_variant_new("(i@a{sv}av)", parent, props, &children);
}

const std::string* TrayMenuLayout::EventID(int id) const {
  if (id <= 0 || id >= static_cast<int>(nodes_.size()) || nodes_[id].separator) return nullptr;
  return &nodes_[id].id;
}

}  // namespace quorin::desktop
