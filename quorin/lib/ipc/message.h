#pragma once
// ipcMessage: one page message inside the dispatcher, and how page texts become one.
//
// A page message is a JSON object {"type": "call"|"event"|"log", "callbackID": "...", "payload":
// {...}}. Its top-level keys are matched without regard to case; the payload's members are not.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "quorin/lib/core/error.h"
#include "quorin/lib/core/value.h"
#include "quorin/lib/ipc/response.h"
#include "quorin/lib/messages/messages.h"

namespace quorin::ipc {

struct ipcMessage {
  std::string Type;
  // The decoded payload object until the type's processor replaces it by its record.
  std::variant<Value, std::shared_ptr<messages::CallData>, std::shared_ptr<messages::EventData>,
               std::shared_ptr<messages::LogData>>
      Payload;
  std::string CallbackID;  // empty when the page sent none
  Responder sendResponse;
  // Identifies the message in every log line about it (the "1D" field).
  std::uint64_t ID = 0;

  // Send an error / a success response; both fail without sending when there is no callback ID.
  // An empty error text is sent as "the call failed with an empty error message", since the page
  // takes a response without error text for a success.
  Error ReturnError(const std::string& message) const;
  Error ReturnSuccess(std::optional<Value> data) const;
  bool hasCallbackID() const { return !CallbackID.empty(); }

  // The payload record as a log field value.
  Value PayloadValue() const;
};

// Fills the payload record of one message type; an error rejects the message.
using messageProcessorFunc = Error (*)(ipcMessage& message);

// Type -> processor: "call", "event", "log". Filled during static initialisation and never changed,
// so it is read without a lock.
extern const std::unordered_map<std::string, messageProcessorFunc> messageProcessors;

Error processCallData(ipcMessage& message);
Error processEventData(ipcMessage& message);
Error processLogData(ipcMessage& message);

// Decodes the page text (exactly one JSON object) into a new message with its raw payload.
std::expected<std::shared_ptr<ipcMessage>, Error> parseMessage(std::string_view message);

// parseMessage, then the type's processor; the result carries `responder`. When the text was read
// but the type's processor refused it, `refused` (if given) gets the message as read, with the
// responder, so that a refused call can still be answered.
std::expected<std::shared_ptr<ipcMessage>, Error> newIPCMessage(
    std::string_view message, Responder responder, std::shared_ptr<ipcMessage>* refused = nullptr);

namespace internal {
// The payload object of a message that has not been processed yet, or an error naming what it is.
std::expected<Map*, Error> PayloadObject(ipcMessage& message);
// Takes a payload member that must be a text when present: nullopt when absent or null. The text
// moves out of the payload, which its processor replaces.
std::expected<std::optional<std::string>, Error> TextMember(Map& payload, const std::string& key);
// The JSON kind of a decoded value as reader errors name it: "number", "array", "object", ...
std::string JSONKind(const Value& value);
}  // namespace internal

}  // namespace quorin::ipc
