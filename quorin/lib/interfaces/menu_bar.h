#pragma once
// MenuBar: the window's menu bar, for renderers that have a native window. Found by a
// dynamic_cast of the renderer; a renderer without a window (the development bridge) is not one.

#include <string>
#include <vector>

#include "quorin/lib/core/error.h"

namespace quorin::interfaces {

// One entry of a menu: a plain item, a check item, a separator, or (with Items) a submenu.
//
//   {.Label = "File", .Items = {{.ID = "save", .Label = "Save", .Accelerator = "Ctrl+S"},
//                               interfaces::MenuItem::Separator(),
//                               {.ID = "quit", .Label = "Quit", .Accelerator = "Ctrl+Q"}}}
struct MenuItem {
  enum class Kind { Normal, Check, Separator };
  // What the activation event carries; required for every item that is not a submenu or a
  // separator, and unique in the whole menu.
  std::string ID = {};
  std::string Label = {};
  // "Ctrl+S", "Ctrl+Shift+N", "Alt+F4", "F5", "Ctrl+Plus": modifiers (Ctrl, Shift, Alt, Super)
  // joined by "+" to a key; empty: none.
  std::string Accelerator = {};
  Kind Type = Kind::Normal;
  bool Checked = false;              // a check item's state when the menu is set
  std::vector<MenuItem> Items = {};  // not empty: this entry opens a submenu

  static MenuItem Separator() { return {.Type = Kind::Separator}; }
};

// The menu bar's entries, each a submenu ("File", "Edit", ...).
using Menu = std::vector<MenuItem>;

class MenuBar {
 public:
  virtual ~MenuBar() = default;
  // Any thread; waits for the main thread. Replaces the window's menu bar with `menu` (an empty
  // menu removes it); the error says which entry was refused, and the bar is then unchanged. Each
  // activation is the event "quorin:menu" with the item's ID (and a check item's new state).
  virtual Error SetMenu(const Menu& menu) = 0;
};

}  // namespace quorin::interfaces
