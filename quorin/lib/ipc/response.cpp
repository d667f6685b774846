#include "quorin/lib/ipc/response.h"

#include "quorin/lib/core/json.h"

namespace quorin::ipc {

std::expected<std::string, Error> ipcResponse::Serialise() const {
  RecordValue record{"ipcResponse", {{"callbackid", CallbackID}}};
  if (!ErrorMessage.empty()) record.fields.emplace_back("error", ErrorMessage);
  if (Data) record.fields.emplace_back("data", *Data);
  auto text = json::Write(Value(std::move(record)));
  if (!text) return std::unexpected(text.error());
  return json::HexEncode(*text);
}

ipcResponse newErrorResponse(std::string callback_id, std::string message) {
  return ipcResponse{std::move(callback_id), std::move(message), std::nullopt};
}

ipcResponse newSuccessResponse(std::string callback_id, std::optional<Value> data) {
  return ipcResponse{std::move(callback_id), "", std::move(data)};
}

}  // namespace quorin::ipc
