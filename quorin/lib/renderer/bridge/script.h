#pragma once
// The script texts the bridge sends to the page.

#include <expected>
#include <string>
#include <string_view>

#include "quorin/lib/core/error.h"
#include "quorin/lib/messages/messages.h"

namespace quorin::renderer::bridge {

// `text` as the inside of a single-quoted JavaScript string: backslash, single quote, line feed,
// carriage return, U+2028 and U+2029 escaped; everything else unchanged.
std::string EscapeSingleQuoted(std::string_view text);

// "window.quorin._.Notify('NAME',DATA)": DATA is the JSON text of the event's data list ("[]" when
// it has none), itself written as a JSON string. Fails when the data has no JSON form.
std::expected<std::string, Error> NotifyScript(const messages::EventData& event);

}  // namespace quorin::renderer::bridge
