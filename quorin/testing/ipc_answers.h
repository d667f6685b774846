#pragma once
// Ways for a FakeIPCManager to answer page messages, as the tests of the two renderers need.

#include <functional>
#include <string>

#include "quorin/lib/core/json.h"
#include "quorin/lib/core/task.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_ipc_manager.h"

namespace quorin::testing {

// Answers each message that starts with `{"type":"call"` on a task of its own with "echo:" + the
// message, as a dispatcher's call task would. A call that starts with `{"type":"call","hold"` is
// held (answered "released" by ipc.ReleaseHeld()), and a message holding "release" releases them.
inline FakeIPCManager::Answer EchoCalls(FakeIPCManager& ipc) {
  return [&ipc](const std::string& message, const interfaces::CallbackFunc& callback) {
    if (message.starts_with("{\"type\":\"call\",\"hold\"")) {
      ipc.Hold(callback);
      return;
    }
    if (message.starts_with("{\"type\":\"call\"")) {
      Go([callback, message] { callback("echo:" + message); });
    }
    if (message.find("\"release\"") != std::string::npos) ipc.ReleaseHeld();
  };
}

// (binding name, callback id) -> the response's JSON.
using Reply = std::function<std::string(const std::string& binding, const std::string& id)>;

// Reads page messages as the dispatcher would: an event goes to `events`; a call is answered with
// `reply` (hex-encoded, on a task of its own) when there is one. The rest is only recorded.
inline FakeIPCManager::Answer RoutePageMessages(FakeEventManager& events, Reply reply = nullptr) {
  return [&events, reply](const std::string& message, const interfaces::CallbackFunc& callback) {
    auto parsed = json::Read(message);
    if (!parsed || !parsed->is_map()) return;
    const Map& m = parsed->as_map();
    auto field = [](const Map& in, const char* key) {
      auto it = in.find(key);
      return it != in.end() && it->second.is_string() ? it->second.as_string() : std::string();
    };
    auto payload = m.find("payload");
    if (payload == m.end() || !payload->second.is_map()) return;
    const Map& p = payload->second.as_map();
    if (field(m, "type") == "event") {
      auto data = json::Read(field(p, "data"));
      events.Emit(field(p, "name"), data && data->is_list() ? data->as_list() : List{});
    } else if (field(m, "type") == "call" && reply) {
      std::string response = reply(field(p, "bindingName"), field(m, "callbackID"));
      Go([callback, response] { callback(json::HexEncode(response)); });
    }
  };
}

}  // namespace quorin::testing
