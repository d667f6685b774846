#pragma once
// Menu: the window's menu bar, from a description that may be replaced at any time. Any thread;
// each call waits for the window's main thread.
//
//   using quorin::interfaces::MenuItem;
//   rt->Menu.Set({{.Label = "File",
//                  .Items = {{.ID = "open", .Label = "Open…", .Accelerator = "Ctrl+O"},
//                            MenuItem::Separator(),
//                            {.ID = "quit", .Label = "Quit", .Accelerator = "Ctrl+Q"}}},
//                 {.Label = "View",
//                  .Items = {{.ID = "dark", .Label = "Dark", .Type = MenuItem::Kind::Check}}}});
//   rt->Events.On("quorin:menu", [](const quorin::List& data) { /* data[0]: the item's ID */ });
//
// Each activation, by a click or by its accelerator, is the event "quorin:menu" for the backend
// and the page, with the item's ID and, for a check item, its new state (true or false).
//
// Decisions where the description leaves room:
// - The bar's entries are submenus (each has Items); items, check items and separators live in
//   them, and submenus may nest.
// - Every item that is not a submenu or a separator has a non-empty ID, unique in the menu;
//   every entry but a separator has a label. A separator or check item with Items is refused.
// - An error names the entry by the labels that lead to it ("View > Zoom > In") and leaves the
//   window's bar as it was.
// - Without a native window (the development bridge) every call answers an error.

#include <expected>
#include <string>
#include <string_view>

#include "quorin/lib/core/error.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/interfaces/menu_bar.h"

namespace quorin::runtime {

class Menu {
 public:
  explicit Menu(interfaces::Renderer* renderer);

  // Replaces the window's menu bar; an empty menu removes it.
  Error Set(const interfaces::Menu& menu) const;
  // The same from the page's description: a JSON array of entries {"label", "id",
  // "accelerator", "type": "separator" | "check", "checked", "items": [...]}.
  Error SetJSON(std::string_view json) const;

 private:
  interfaces::MenuBar* bar_;
};

// The structure rules above; no error when the menu may be shown.
Error CheckMenu(const interfaces::Menu& menu);
// The page's JSON form (see SetJSON) as a menu; checked by CheckMenu too.
std::expected<interfaces::Menu, Error> MenuFromJSON(std::string_view json);

}  // namespace quorin::runtime
