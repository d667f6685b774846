#pragma once
// ipcResponse: the answer to one call, as the page runtime receives it.

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "quorin/lib/core/error.h"
#include "quorin/lib/core/value.h"

namespace quorin::ipc {

struct ipcResponse {
  std::string CallbackID;     // "callbackid", always written
  std::string ErrorMessage;   // "error", left out when empty
  std::optional<Value> Data;  // "data", left out when absent

  // The compact JSON {"callbackid":..,"error":..,"data":..} in lower-case hexadecimal, so that the
  // text can go into a quoted script string or a socket frame unchanged. Fails (with an empty text)
  // when the data has no JSON form. The text is sized once, with room for one byte more.
  std::expected<std::string, Error> Serialise() const&;
  // The same, letting go of the data as soon as its JSON form is written: an answer of megabytes
  // is then never held as value, JSON and hexadecimal text at once.
  std::expected<std::string, Error> Serialise() &&;
};

ipcResponse newErrorResponse(std::string callback_id, std::string message);
ipcResponse newSuccessResponse(std::string callback_id, std::optional<Value> data);

// Sends one response to the page; built per message by Manager::SendResponse.
using Responder = std::function<Error(ipcResponse response)>;

}  // namespace quorin::ipc
