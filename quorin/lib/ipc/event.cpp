// Event messages: the payload {name, data}, where data is the JSON text of the event's values.
#include "quorin/lib/core/json.h"
#include "quorin/lib/ipc/message.h"

namespace quorin::ipc {

// Reads an event payload in two steps: name and data must both be texts, and the data text is then
// parsed as JSON of its own. message.Payload is replaced only once every check has passed.
Error processEventData(ipcMessage& message) {
  auto payload = internal::PayloadObject(message);
  if (!payload) return payload.error();
  auto name = internal::TextMember(**payload, "name");
  if (!name) return name.error();
  if (!*name) return Error("name not given in event");
  auto data = internal::TextMember(**payload, "data");
  if (!data) return data.error();
  if (!*data) return Error("data not given in event");
  auto values = json::ReadAll(**data);
  if (!values) return values.error();
  // The text null counts as no values and becomes an empty list; "{}" is refused with an error
  // naming its kind.
  if (values->is_null()) {
    values = Value(List{});
  } else if (!values->is_list()) {
    return Errorf("json: cannot unmarshal %s into value of type []interface {}",
                  internal::JSONKind(*values).c_str());
  }
  auto event = std::make_shared<messages::EventData>();
  event->Name = std::move(**name);
  event->Data = std::move(*values);
  message.Payload = std::move(event);
  return {};
}

}  // namespace quorin::ipc
