#pragma once
// The tray's menu as a com.canonical.dbusmenu layout: items numbered depth first from 1 (0 is
// the root), each with the properties a host shows. Internal to the desktop package.

#include <string>
#include <vector>

#include <gio/gio.h>

#include "quorin/lib/desktop/tray.h"

namespace quorin::desktop {

class TrayMenuLayout {
 public:
  TrayMenuLayout();
  explicit TrayMenuLayout(const std::vector<TrayMenuItem>& menu);

  // The layout "(ia{sv}av)" under `parent`, `depth` levels of children deep (-1: all); a
  // floating reference. An unknown parent gives nullptr.
  GVariant* Layout(int parent, int depth) const;
  // The properties "a{sv}" of one item; nullptr for an unknown id.
  GVariant* Properties(int id) const;
  // The ID an event about `id` reports; nullptr for the root, a separator or an unknown id.
  const std::string* EventID(int id) const;

 private:
  struct Node {
    std::string id;
    std::string label;
    bool enabled = true;
    bool separator = false;
    bool root = false;
    std::vector<int> children;
  };
  void add(const TrayMenuItem& item, int parent);

  std::vector<Node> nodes_;
};

}  // namespace quorin::desktop
