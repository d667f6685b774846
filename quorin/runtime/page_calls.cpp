#include "quorin/runtime/page_calls.h"

#include <cmath>
#include <limits>
#include <utility>

#include "quorin/lib/core/json.h"
#include "quorin/runtime/convert.h"

namespace quorin::runtime {
namespace {

using interfaces::CallResult;

// An answer without a value: the call's error, or none.
CallResult Done(Error err) { return {std::nullopt, std::move(err)}; }

// The call's one argument; null when the page gave none.
std::expected<Value, Error> Argument(const std::string& data) {
  if (data.empty()) return Value();
  auto value = json::ReadAll(data);
  if (!value)
    return std::unexpected(Error("the call's argument is not JSON: " + value.error().message()));
  return value;
}

const Value* Field(const Value& object, const char* key) {
  if (!object.is_map()) return nullptr;
  auto found = object.as_map().find(key);
  return found == object.as_map().end() || found->second.is_null() ? nullptr : &found->second;
}

// A text field; absent gives "". Anything else than a text is refused with the key's name.
std::expected<std::string, Error> Text(const Value& object, const char* key) {
  const Value* field = Field(object, key);
  if (!field) return std::string();
  if (!field->is_string()) return std::unexpected(Errorf("'%s' must be a text", key));
  return field->as_string();
}

std::expected<std::string, Error> OneText(const std::string& data, const char* what) {
  auto value = Argument(data);
  if (!value) return std::unexpected(value.error());
  if (!value->is_string()) return std::unexpected(Errorf("%s must be a text", what));
  return value->as_string();
}

std::expected<Notification, Error> ToNotification(const Value& v) {
  if (!v.is_map()) return std::unexpected(Error("the notification must be an object"));
  Notification n;
  for (auto [key, out] : {std::pair{"title", &n.Title}, {"body", &n.Body}, {"icon", &n.Icon}}) {
    auto text = Text(v, key);
    if (!text) return std::unexpected(text.error());
    *out = std::move(*text);
  }
  if (const Value* timeout = Field(v, "timeout")) {
    if (!timeout->is_number()) return std::unexpected(Error("'timeout' must be a number"));
    // Rounded; a number beyond an int's range has no form in the call to the desktop.
    const double ms = timeout->as_number();
    if (!(ms >= std::numeric_limits<int>::min() && ms <= std::numeric_limits<int>::max())) {
      return std::unexpected(Error("'timeout' is out of range"));
    }
    n.TimeoutMs = static_cast<int>(std::lround(ms));
  }
  if (const Value* actions = Field(v, "actions")) {
    if (!actions->is_list()) return std::unexpected(Error("'actions' must be a list"));
    for (const Value& a : actions->as_list()) {
      auto id = Text(a, "id");
      auto label = Text(a, "label");
      if (!a.is_map() || !id || !label || id->empty()) {
        return std::unexpected(Error("each action must be an object with an 'id' and a 'label'"));
      }
      n.Actions.push_back({std::move(*id), std::move(*label)});
    }
  }
  return n;
}

std::expected<std::vector<TrayMenuItem>, Error> ToMenu(const Value& v, int depth = 0) {
  if (depth > 16) return std::unexpected(Error("the menu is nested too deep"));
  if (!v.is_list()) return std::unexpected(Error("the menu must be a list of items"));
  std::vector<TrayMenuItem> menu;
  for (const Value& entry : v.as_list()) {
    if (!entry.is_map()) return std::unexpected(Error("each menu item must be an object"));
    TrayMenuItem item;
    auto id = Text(entry, "id");
    auto label = Text(entry, "label");
    if (!id) return std::unexpected(id.error());
    if (!label) return std::unexpected(label.error());
    item.ID = std::move(*id);
    item.Label = std::move(*label);
    for (auto [key, out] : {std::pair{"enabled", &item.Enabled}, {"separator", &item.Separator}}) {
      const Value* flag = Field(entry, key);
      if (!flag) continue;
      if (!flag->is_bool()) return std::unexpected(Errorf("'%s' must be true or false", key));
      *out = flag->as_bool();
    }
    if (const Value* items = Field(entry, "items")) {
      auto sub = ToMenu(*items, depth + 1);
      if (!sub) return std::unexpected(sub.error());
      item.Items = std::move(*sub);
    }
    menu.push_back(std::move(item));
  }
  return menu;
}

std::expected<TrayIcon, Error> ToTrayIcon(const Value& v) {
  if (!v.is_map()) return std::unexpected(Error("the tray icon must be an object"));
  TrayIcon icon;
  for (auto [key, out] :
       {std::pair{"icon", &icon.Icon}, {"tooltip", &icon.Tooltip}, {"title", &icon.Title}}) {
    auto text = Text(v, key);
    if (!text) return std::unexpected(text.error());
    *out = std::move(*text);
  }
  if (const Value* menu = Field(v, "menu")) {
    auto items = ToMenu(*menu);
    if (!items) return std::unexpected(items.error());
    icon.Menu = std::move(*items);
  }
  return icon;
}

CallResult Unknown(const char* group, const std::string& command) {
  return Done(Errorf("Unknown %s command '%s'", group, command.c_str()));
}

CallResult ClipboardCall(const Clipboard& clipboard, const std::string& command,
                         const std::string& data) {
  if (command == "SetText") {
    auto text = OneText(data, "the text");
    return text ? Done(clipboard.SetText(*text)) : Done(text.error());
  }
  if (command == "Text") {
    auto text = clipboard.Text();
    if (!text) return Done(text.error());
    return {Value(std::move(*text)), {}};
  }
  return Unknown("Clipboard", command);
}

CallResult NotificationsCall(Notifications& notifications, const std::string& command,
                             const std::string& data) {
  auto argument = Argument(data);
  if (!argument) return Done(argument.error());
  if (command == "Send") {
    auto notification = ToNotification(*argument);
    if (!notification) return Done(notification.error());
    auto id = notifications.Send(*notification);
    if (!id) return Done(id.error());
    return {Value(*id), {}};
  }
  if (command == "Close") {
    auto id =
        argument->is_null() ? std::unexpected(Error("")) : FromValue<std::uint32_t>(*argument);
    if (!id) return Done(Error("the id must be a number"));
    return Done(notifications.Close(*id));
  }
  return Unknown("Notifications", command);
}

CallResult TrayCall(Tray& tray, const std::string& command, const std::string& data) {
  auto argument = Argument(data);
  if (!argument) return Done(argument.error());
  if (command == "Show") {
    auto icon = ToTrayIcon(*argument);
    return icon ? Done(tray.Show(*icon)) : Done(icon.error());
  }
  if (command == "SetIcon" || command == "SetTooltip") {
    if (!argument->is_string()) return Done(Errorf("%s takes a text", command.c_str()));
    return Done(command == "SetIcon" ? tray.SetIcon(argument->as_string())
                                     : tray.SetTooltip(argument->as_string()));
  }
  if (command == "SetMenu") {
    auto menu = ToMenu(*argument);
    return menu ? Done(tray.SetMenu(std::move(*menu))) : Done(menu.error());
  }
  if (command == "Hide") return Done(tray.Hide());
  return Unknown("Tray", command);
}

}  // namespace

void ServePageCalls(binding::Manager& registry, Runtime& rt) {
  registry.AddInternalGroup("Clipboard",
                            [&rt](const std::string& command, const std::string& data) {
                              return ClipboardCall(rt.Clipboard, command, data);
                            });
  registry.AddInternalGroup("Notifications",
                            [&rt](const std::string& command, const std::string& data) {
                              return NotificationsCall(rt.Notifications, command, data);
                            });
  registry.AddInternalGroup("Tray", [&rt](const std::string& command, const std::string& data) {
    return TrayCall(rt.Tray, command, data);
  });
  registry.AddInternalGroup("Menu", [&rt](const std::string& command, const std::string& data) {
    return command == "Set" ? Done(rt.Menu.SetJSON(data)) : Unknown("Menu", command);
  });
}

}  // namespace quorin::runtime
