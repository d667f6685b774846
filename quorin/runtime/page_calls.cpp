#include "quorin/runtime/page_calls.h"

#include <cmath>
#include <utility>

#include "quorin/lib/core/json.h"

namespace quorin::runtime {
namespace {

using interfaces::CallResult;

CallResult Failed(Error err) { return {std::nullopt, std::move(err)}; }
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
    n.TimeoutMs = static_cast<int>(std::lround(timeout->as_number()));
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
    if (const Value* enabled = Field(entry, "enabled"))
      item.Enabled = enabled->is_bool() && enabled->as_bool();
    if (const Value* separator = Field(entry, "separator"))
      item.Separator = separator->is_bool() && separator->as_bool();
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
  return Failed(Errorf("Unknown %s command '%s'", group, command.c_str()));
}

CallResult ClipboardCall(const Clipboard& clipboard, const std::string& command,
                         const std::string& data) {
  if (command == "SetText") {
    auto text = OneText(data, "the text");
    return text ? Done(clipboard.SetText(*text)) : Failed(text.error());
  }
  if (command == "Text") {
    auto text = clipboard.Text();
    if (!text) return Failed(text.error());
    return {Value(std::move(*text)), {}};
  }
  return Unknown("Clipboard", command);
}

CallResult NotificationsCall(Notifications& notifications, const std::string& command,
                             const std::string& data) {
  auto argument = Argument(data);
  if (!argument) return Failed(argument.error());
  if (command == "Send") {
    auto notification = ToNotification(*argument);
    if (!notification) return Failed(notification.error());
    auto id = notifications.Send(*notification);
    if (!id) return Failed(id.error());
    return {Value(*id), {}};
  }
  if (command == "Close") {
    if (!argument->is_number() || argument->as_number() < 0) {
      return Failed(Error("the id must be a number"));
    }
    return Done(notifications.Close(static_cast<std::uint32_t>(argument->as_number())));
  }
  return Unknown("Notifications", command);
}

CallResult TrayCall(Tray& tray, const std::string& command, const std::string& data) {
  auto argument = Argument(data);
  if (!argument) return Failed(argument.error());
  if (command == "Show") {
    auto icon = ToTrayIcon(*argument);
    return icon ? Done(tray.Show(*icon)) : Failed(icon.error());
  }
  if (command == "SetIcon" || command == "SetTooltip") {
    if (!argument->is_string()) return Failed(Errorf("%s takes a text", command.c_str()));
    return Done(command == "SetIcon" ? tray.SetIcon(argument->as_string())
                                     : tray.SetTooltip(argument->as_string()));
  }
  if (command == "SetMenu") {
    auto menu = ToMenu(*argument);
    return menu ? Done(tray.SetMenu(std::move(*menu))) : Failed(menu.error());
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
}

}  // namespace quorin::runtime
