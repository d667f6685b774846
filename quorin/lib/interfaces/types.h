#pragma once
// Small types shared by the contracts.

#include <any>
#include <functional>
#include <optional>
#include <string>

#include "quorin/lib/core/error.h"
#include "quorin/lib/core/value.h"
#include "quorin/lib/messages/messages.h"

namespace quorin::binding {
class Bindable;  // a described function, object or other value handed to Bind
}

namespace quorin::interfaces {

// Delivers one serialised response text to the page. Called from any task. The text is the
// renderer's to keep (it may be megabytes); it has room for one byte more, so that a renderer can
// put a letter in front of it without a second buffer.
using CallbackFunc = std::function<Error(std::string response)>;

// Any value, passed unchanged from the application to the registry and on to bound objects' init
// methods; in practice a runtime::Runtime*.
using Runtime = std::any;

// An event listener: receives the event's data values as its arguments.
using EventCallback = std::function<void(const List& data)>;

// The outcome of one call: a result (absent when the callable returned none) or an error.
struct CallResult {
  std::optional<Value> result;
  Error error;
};

}  // namespace quorin::interfaces
