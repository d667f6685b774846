#include "quorin/lib/ipc/response.h"

#include "quorin/lib/core/json.h"

namespace quorin::ipc {

std::expected<std::string, Error> ipcResponse::Serialise() const {
  // The record's JSON form, written in place rather than from a copy of the data: callbackid,
  // then error if there is one, then data if there is any.
  std::string text = "{\"callbackid\":";
  json::AppendQuoted(CallbackID, text);
  if (!ErrorMessage.empty()) {
    text += ",\"error\":";
    json::AppendQuoted(ErrorMessage, text);
  }
  if (Data) {
    text += ",\"data\":";
    if (auto err = json::Append(*Data, text)) return std::unexpected(err);
  }
  text += '}';
  json::HexEncodeInPlace(text);
  return text;
}

ipcResponse newErrorResponse(std::string callback_id, std::string message) {
  return ipcResponse{std::move(callback_id), std::move(message), std::nullopt};
}

ipcResponse newSuccessResponse(std::string callback_id, std::optional<Value> data) {
  return ipcResponse{std::move(callback_id), "", std::move(data)};
}

}  // namespace quorin::ipc
