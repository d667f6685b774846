// The page message path of the dispatcher: any text the page posts is parsed into a message and
// processed by its type's processor, or rejected with an error; calls are answered through the
// responder, whose response text must be lower-case hexadecimal of valid JSON that names the
// call's identifier and carries no raw "<", ">" or "&".
#include <nlohmann/json.hpp>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "fuzz/targets/fuzz_check.h"
#include "quorin/lib/ipc/manager.h"
#include "quorin/lib/ipc/message.h"
#include "quorin/lib/logger/log.h"

namespace ipc = quorin::ipc;

namespace {

std::string Unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  }
  return out;
}

// The properties every response text has, whatever went into it.
void CheckResponseText(const std::string& text, const std::string& callback_id) {
  fuzz::Check(text.size() % 2 == 0, "odd response length", text);
  for (char c : text) {
    fuzz::Check((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'), "not lower-case hex", text);
  }
  const std::string json = Unhex(text);
  for (const char c : json) fuzz::Check(c != '<' && c != '>' && c != '&', "unescaped < > &", json);
  fuzz::Check(json.find("\xe2\x80\xa8") == std::string::npos &&
                  json.find("\xe2\x80\xa9") == std::string::npos,
              "unescaped line separator", json);
  const auto parsed = nlohmann::json::parse(json, nullptr, false);
  fuzz::Check(!parsed.is_discarded() && parsed.is_object(), "response is not a JSON object", json);
  fuzz::Check(parsed.contains("callbackid") && parsed["callbackid"].is_string(), "no callbackid",
              json);
  // Ill-formed UTF-8 is written as U+FFFD, so only a well-formed identifier comes back unchanged.
  if (nlohmann::json::parse("\"" + callback_id + "\"", nullptr, false).is_string() &&
      callback_id.find_first_of("\"\\") == std::string::npos) {
    bool control = false;
    for (char c : callback_id) control = control || static_cast<unsigned char>(c) < 0x20;
    if (!control) {
      fuzz::Check(parsed["callbackid"].get<std::string>() == callback_id, "callbackid changed",
                  json);
    }
  }
}

void QuietLogger() {
  static const bool once = [] {
    quorin::logger::Output output;
    output.write = [](std::string_view) {};
    output.is_terminal = [] { return false; };
    quorin::logger::SetOutputForTesting(std::move(output));
    quorin::logger::SetLogLevel("debug");
    return true;
  }();
  (void)once;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietLogger();
  const std::string_view text = fuzz::Text(data, size);

  std::optional<ipc::ipcResponse> sent;
  std::shared_ptr<ipc::ipcMessage> refused;
  auto message = ipc::newIPCMessage(
      text,
      [&](const ipc::ipcResponse& response) {
        sent = response;
        return quorin::Error();
      },
      &refused);
  if (!message) {
    fuzz::Check(!message.error().message().empty(), "rejection without a reason", text);
    // A refused call that can be answered is answered with the reason, as the dispatcher does.
    if (refused && refused->Type == "call" && refused->hasCallbackID()) {
      fuzz::Check(!refused->ReturnError(message.error().message()), "refusal not sent", text);
      fuzz::Check(sent.has_value() && sent->ErrorMessage == message.error().message(),
                  "refusal sent with another text", text);
      auto serialised = sent->Serialise();
      fuzz::Check(serialised.has_value(), "refusal cannot be serialised", text);
      CheckResponseText(*serialised, refused->CallbackID);
    }
    return 0;
  }
  // No JSON text holds a raw NUL: one that passed, passed as the part before it.
  fuzz::Check(text.find('\0') == std::string_view::npos, "accepted a message holding a NUL", text);
  const auto& m = **message;
  // The log line of a received message formats the payload record.
  (void)m.PayloadValue().ToText();

  if (const auto* call = std::get_if<std::shared_ptr<quorin::messages::CallData>>(&m.Payload)) {
    fuzz::Check(*call != nullptr, "call without record", text);
    // Answer once with data and once with an error, both taken from the page's own texts.
    const quorin::Error ok = m.ReturnSuccess(quorin::Value((*call)->BindingName));
    fuzz::Check(bool(ok) == !m.hasCallbackID(), "success answer refused or sent without identifier",
                text);
    if (m.hasCallbackID()) {
      fuzz::Check(sent.has_value(), "success answer not sent", text);
      auto serialised = sent->Serialise();
      fuzz::Check(serialised.has_value(), "text response cannot be serialised", text);
      CheckResponseText(*serialised, m.CallbackID);
    }
    sent.reset();
    (void)m.ReturnError((*call)->Data);
    if (sent) {
      auto serialised = sent->Serialise();
      fuzz::Check(serialised.has_value(), "error response cannot be serialised", text);
      CheckResponseText(*serialised, m.CallbackID);
    }
  } else if (const auto* event =
                 std::get_if<std::shared_ptr<quorin::messages::EventData>>(&m.Payload)) {
    fuzz::Check(*event != nullptr, "event without record", text);
    fuzz::Check((*event)->Data.is_null() || (*event)->Data.is_list(), "event data is not a list",
                text);
    // The event's values come back to the page through the same writer.
    auto response = ipc::newSuccessResponse(m.CallbackID, (*event)->Data);
    if (auto serialised = response.Serialise()) CheckResponseText(*serialised, m.CallbackID);
  } else if (const auto* log =
                 std::get_if<std::shared_ptr<quorin::messages::LogData>>(&m.Payload)) {
    fuzz::Check(*log != nullptr, "log without record", text);
    // "fatal" ends the process by design; every other level is only written.
    if ((*log)->Level != "fatal") ipc::writePageLog(**log);
  } else {
    fuzz::Fail("accepted message without payload record", text);
  }
  return 0;
}
