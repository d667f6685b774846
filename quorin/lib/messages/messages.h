#pragma once
// The payloads of page messages, filled by the dispatcher and passed between components.

#include <string>

#include "quorin/lib/core/value.h"

namespace quorin::messages {

struct CallData {
  std::string BindingName;
  // The JSON text of the argument list; empty when the page gave none.
  std::string Data;
};

struct EventData {
  std::string Name;
  // Null, or a List of the event's data values.
  Value Data;
};

struct LogData {
  std::string Level;
  std::string Message;
};

}  // namespace quorin::messages
