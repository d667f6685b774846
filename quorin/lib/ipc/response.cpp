#include "quorin/lib/ipc/response.h"

#include "quorin/lib/core/json.h"

namespace quorin::ipc {

namespace {

// The record's JSON form, written in place rather than from a copy of the data: callbackid, then
// error if there is one, then data if there is any. `data` is let go of once written.
std::expected<std::string, Error> Write(const ipcResponse& response, std::optional<Value>* data) {
  std::string text = "{\"callbackid\":";
  json::AppendQuoted(response.CallbackID, text);
  if (!response.ErrorMessage.empty()) {
    text += ",\"error\":";
    json::AppendQuoted(response.ErrorMessage, text);
  }
  const std::optional<Value>& value = data != nullptr ? *data : response.Data;
  if (value) {
    text += ",\"data\":";
    if (auto err = json::Append(*value, text)) return std::unexpected(err);
  }
  if (data != nullptr) data->reset();
  text += '}';
  // One buffer of the final size (and a byte to spare), rather than the JSON text grown to
  // twice its size, which would move it once more.
  return json::HexEncode(text, 1);
}

}  // namespace

std::expected<std::string, Error> ipcResponse::Serialise() const& { return Write(*this, nullptr); }

std::expected<std::string, Error> ipcResponse::Serialise() && { return Write(*this, &Data); }

ipcResponse newErrorResponse(std::string callback_id, std::string message) {
  return ipcResponse{std::move(callback_id), std::move(message), std::nullopt};
}

ipcResponse newSuccessResponse(std::string callback_id, std::optional<Value> data) {
  return ipcResponse{std::move(callback_id), "", std::move(data)};
}

}  // namespace quorin::ipc
