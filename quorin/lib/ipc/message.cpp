/*
 * Turns the text of one page message into an ipcMessage and gives that message the means to
 * answer. newIPCMessage has the JSON read into a generic Value, picks a processor by the message
 * type and lets it check the payload, which can then be held as call, event or log data. The
 * internal helpers give typed access to payload members with decoder-like error texts, and
 * ReturnError and ReturnSuccess answer through the responder attached along the way.
 */
#include "quorin/lib/ipc/message.h"

#include <cctype>
#include <utility>

#include "quorin/lib/core/json.h"

namespace quorin::ipc {

// Names are looked up exactly, so "Call" is an unknown type even though the key "type" itself may
// be spelt in any case.
const std::unordered_map<std::string, messageProcessorFunc> messageProcessors = {
    {"call", processCallData},
    {"event", processEventData},
    {"log", processLogData},
};

namespace {

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values, which a plain char can hold for bytes above
    // 127, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// A top-level key matched without regard to case: the exact spelling wins, otherwise the first
// match in key order.
const Value* FindKey(const Map& object, std::string_view key) {
  if (auto it = object.find(std::string(key)); it != object.end()) return &it->second;
  for (const auto& [k, v] : object)
    if (EqualFold(k, key)) return &v;
  return nullptr;
}
// Casting const away is sound because the object came in non-const. std::as_const selects the
// overload above; without it this function would call itself.
Value* FindKey(Map& object, std::string_view key) {
  return const_cast<Value*>(FindKey(std::as_const(object), key));
}

// A top-level text field; null counts as absent, any other kind is refused like a decoder would.
Error ReadTextField(const Map& object, std::string_view key, std::string& out) {
  const Value* v = FindKey(object, key);
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_string()) {
    return Errorf("json: cannot unmarshal %s into field ipcMessage.%s of type string",
                  internal::JSONKind(*v).c_str(), std::string(key).c_str());
  }
  out = v->as_string();
  return {};
}

Value Record(const messages::CallData& d) {
  return RecordValue{"messages.CallData", {{"BindingName", d.BindingName}, {"Data", d.Data}}};
}
Value Record(const messages::EventData& d) {
  return RecordValue{"messages.EventData", {{"Name", d.Name}, {"Data", d.Data}}};
}
Value Record(const messages::LogData& d) {
  return RecordValue{"messages.LogData", {{"Level", d.Level}, {"Message", d.Message}}};
}

}  // namespace

namespace internal {

// Names a value's kind for error texts. Every type not listed counts as a number.
std::string JSONKind(const Value& value) {
  switch (value.type()) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return "bool";
    case Value::Type::String: return "string";
    case Value::Type::List: return "array";
    case Value::Type::Map:
    case Value::Type::Record: return "object";
    case Value::Type::Opaque: return value.as_opaque().type_name;
    default: return "number";
  }
}

// The pointer leads into message.Payload, so it must not be used once Payload is given another
// value. A payload that is missing, null or already converted is reported as not given.
std::expected<Map*, Error> PayloadObject(ipcMessage& message) {
  Value* payload = std::get_if<Value>(&message.Payload);
  if (payload == nullptr || payload->is_null()) {
    return std::unexpected(Errorf("payload not given in %s message", message.Type.c_str()));
  }
  if (!payload->is_map()) {
    return std::unexpected(Errorf("json: cannot unmarshal %s into payload of type object",
                                  JSONKind(*payload).c_str()));
  }
  return &payload->as_map();
}

// Has three outcomes: the text, nullopt for an absent or null member, or an error for another
// kind. Keys must match exactly here, unlike at the top level.
std::expected<std::optional<std::string>, Error> TextMember(Map& payload, const std::string& key) {
  auto it = payload.find(key);
  if (it == payload.end() || it->second.is_null()) return std::nullopt;
  if (!it->second.is_string()) {
    return std::unexpected(Errorf("json: cannot unmarshal %s into payload member %s of type string",
                                  JSONKind(it->second).c_str(), key.c_str()));
  }
  // The text is moved out of the payload, so each member should be read only once.
  return std::move(it->second.as_string());
}

}  // namespace internal

Error ipcMessage::ReturnError(const std::string& message) const {
  if (!hasCallbackID()) return Error("attempted to return error to message with no Callback ID");
  // An empty error text is replaced, because a response without error text would pass for a
  // success.
  return sendResponse(newErrorResponse(
      CallbackID, message.empty() ? "the call failed with an empty error message" : message));
}

// nullopt and a null Value are different results: the first sends no data member, the second sends
// null.
Error ipcMessage::ReturnSuccess(std::optional<Value> data) const {
  if (!hasCallbackID()) return Error("attempted to return success to message with no Callback ID");
  return sendResponse(newSuccessResponse(CallbackID, std::move(data)));
}

// Gives the payload as a loggable value at either stage: as a record once a processor has
// converted it, before that as the decoded JSON.
Value ipcMessage::PayloadValue() const {
  if (auto p = std::get_if<std::shared_ptr<messages::CallData>>(&Payload)) return Record(**p);
  if (auto p = std::get_if<std::shared_ptr<messages::EventData>>(&Payload)) return Record(**p);
  if (auto p = std::get_if<std::shared_ptr<messages::LogData>>(&Payload)) return Record(**p);
  return std::get<Value>(Payload);
}

std::expected<std::shared_ptr<ipcMessage>, Error> parseMessage(std::string_view message) {
  // The page sends exactly one object per message; trailing text means a garbled message.
  auto decoded = json::ReadAll(message);
  if (!decoded) return std::unexpected(decoded.error());
  auto result = std::make_shared<ipcMessage>();
  // The type stays empty, so newIPCMessage then refuses the message as an unknown type.
  if (decoded->is_null()) return result;  // decodes into an empty message, like an empty object
  if (!decoded->is_map()) {
    return std::unexpected(Errorf("json: cannot unmarshal %s into value of type ipcMessage",
                                  internal::JSONKind(*decoded).c_str()));
  }
  Map& object = decoded->as_map();
  if (auto err = ReadTextField(object, "type", result->Type)) return std::unexpected(err);
  if (auto err = ReadTextField(object, "callbackID", result->CallbackID))
    return std::unexpected(err);
  // The decoded text is ours alone: its payload (possibly large) moves rather than copies.
  if (Value* payload = FindKey(object, "payload")) result->Payload = std::move(*payload);
  return result;
}

// `refused` is filled only when a processor turns the message down, since only then are type and
// callback ID known. Unreadable JSON or an unknown type leaves it untouched.
std::expected<std::shared_ptr<ipcMessage>, Error> newIPCMessage(
    std::string_view message, Responder responder, std::shared_ptr<ipcMessage>* refused) {
  auto parsed = parseMessage(message);
  if (!parsed) return parsed;
  auto& result = *parsed;
  const auto processor = messageProcessors.find(result->Type);
  if (processor == messageProcessors.end()) {
    return std::unexpected(Errorf("unknown message type: %s", result->Type.c_str()));
  }
  // Attached before the processor runs, so that a refused message can still be answered through
  // ReturnError.
  result->sendResponse = std::move(responder);
  if (auto err = processor->second(*result)) {
    if (refused != nullptr) *refused = std::move(result);
    return std::unexpected(err);
  }
  return result;
}

}  // namespace quorin::ipc
