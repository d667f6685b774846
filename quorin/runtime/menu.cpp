/*
 * Turns a menu description into entries, checks them and hands them to the renderer's menu bar.
 * SetJSON parses with MenuFromJSON and then goes through Set, so both ways in meet the same
 * structure check before the window is touched. Parsing and checking are separate recursive walks,
 * and each stops at its first error: parsing errors locate an entry by index, structure errors by
 * label.
 */
#include "quorin/runtime/menu.h"

#include <set>

#include "quorin/lib/core/json.h"

namespace quorin::runtime {
namespace {

using Kind = interfaces::MenuItem::Kind;

// The position counts from zero but is shown from one: an unlabelled third entry under "File" is
// "File > entry 3".
std::string pathOf(const std::string& parents, const interfaces::MenuItem& item, std::size_t at) {
  const std::string name = item.Label.empty() ? "entry " + std::to_string(at + 1) : item.Label;
  return parents.empty() ? name : parents + " > " + name;
}

// Empty parents mean the bar itself. The same ids set is passed down through the recursion, so an
// ID repeated in two different submenus is caught.
Error checkEntries(const std::vector<interfaces::MenuItem>& items, const std::string& parents,
                   std::set<std::string>& ids) {
  for (std::size_t at = 0; at < items.size(); ++at) {
    const interfaces::MenuItem& item = items[at];
    const std::string path = pathOf(parents, item, at);
    auto refuse = [&](const std::string& why) { return Error("menu '" + path + "': " + why); };
    // Separators are settled first because the label and ID rules below do not apply to them.
    if (item.Type == Kind::Separator) {
      if (parents.empty()) return refuse("a separator cannot stand in the bar itself");
      if (!item.Items.empty()) return refuse("a separator has no items");
      continue;
    }
    if (item.Label.empty()) return refuse("an entry needs a label");
    // Having items is what makes an entry a submenu. Its own ID is neither required nor recorded.
    if (!item.Items.empty()) {
      if (item.Type == Kind::Check) return refuse("a check item has no items");
      if (!item.Accelerator.empty()) return refuse("a submenu has no accelerator");
      if (auto err = checkEntries(item.Items, path, ids)) return err;
      continue;
    }
    // Only entries without items get this far, so a bar entry "File" with an empty list is refused
    // here.
    if (parents.empty()) return refuse("each entry of the bar is a submenu with items");
    if (item.ID.empty()) return refuse("an item needs an ID");
    if (!ids.insert(item.ID).second) return refuse("the ID '" + item.ID + "' is used twice");
  }
  return {};
}

// Declared ahead because the two functions call each other for nested items.
std::expected<interfaces::MenuItem, Error> entryFromJSON(const Value& value, const std::string& at);

std::expected<std::vector<interfaces::MenuItem>, Error> entriesFromJSON(const Value& value,
                                                                        const std::string& at) {
  if (!value.is_list()) return std::unexpected(Error("menu" + at + ": not a list of entries"));
  std::vector<interfaces::MenuItem> items;
  const List& list = value.as_list();
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The path grows with the depth: the second item of the first entry is reported as
    // "menu[0].items[1]".
    auto item = entryFromJSON(list[i], at + "[" + std::to_string(i) + "]");
    if (!item) return std::unexpected(item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

std::expected<interfaces::MenuItem, Error> entryFromJSON(const Value& value,
                                                         const std::string& at) {
  auto refuse = [&](const std::string& why) {
    return std::unexpected(Error("menu" + at + ": " + why));
  };
  if (!value.is_map()) return refuse("an entry is an object");
  interfaces::MenuItem item;
  for (const auto& [key, field] : value.as_map()) {
    // Stores a text field, or returns an error that the shared test at the end of the loop body
    // passes on.
    auto text = [&](std::string& into) -> Error {
      if (!field.is_string()) return Error("menu" + at + ": '" + key + "' is a text");
      into = field.as_string();
      return {};
    };
    Error err;
    if (key == "id") {
      err = text(item.ID);
    } else if (key == "label") {
      err = text(item.Label);
    } else if (key == "accelerator") {
      err = text(item.Accelerator);
    } else if (key == "checked") {
      if (!field.is_bool()) return refuse("'checked' is true or false");
      item.Checked = field.as_bool();
    } else if (key == "type") {
      std::string type;
      err = text(type);
      // The !err guards let a 'type' that is not text reach that shared test with its own message,
      // instead of being reported as an unknown type. "normal" leaves item.Type at its default.
      if (!err && type == "separator") {
        item.Type = Kind::Separator;
      } else if (!err && type == "check") {
        item.Type = Kind::Check;
      } else if (!err && type != "normal") {
        return refuse("'type' is \"normal\", \"check\" or \"separator\", not \"" + type + "\"");
      }
    } else if (key == "items") {
      auto items = entriesFromJSON(field, at + ".items");
      if (!items) return std::unexpected(items.error());
      item.Items = std::move(*items);
    } else {
      return refuse("unknown key '" + key + "'");
    }
    if (err) return std::unexpected(err);
  }
  return item;
}

}  // namespace

// The cast gives null when the renderer is null or does not implement MenuBar; Set tests for that.
Menu::Menu(interfaces::Renderer* renderer) : bar_(dynamic_cast<interfaces::MenuBar*>(renderer)) {}

Error CheckMenu(const interfaces::Menu& menu) {
  std::set<std::string> ids;
  return checkEntries(menu, "", ids);
}

std::expected<interfaces::Menu, Error> MenuFromJSON(std::string_view json) {
  auto value = json::ReadAll(json);
  if (!value) return std::unexpected(Error("menu: not JSON: " + value.error().message()));
  return entriesFromJSON(*value, "");
}

Error Menu::Set(const interfaces::Menu& menu) const {
  if (!bar_) {
    return Error(
        "this renderer has no menu bar: menus need the native window (not the "
        "development bridge)");
  }
  if (auto err = CheckMenu(menu)) return err;
  return bar_->SetMenu(menu);
}

// Parsing comes first, so malformed JSON is reported even when there is no menu bar.
Error Menu::SetJSON(std::string_view json) const {
  auto menu = MenuFromJSON(json);
  if (!menu) return menu.error();
  return Set(*menu);
}

}  // namespace quorin::runtime
