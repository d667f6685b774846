#pragma once
// Events: backend code's door to the event hub. Forwarding only; delivery is the hub's business
// (every event goes to the page and to the backend listeners, each listener on a task of its own).
// Any thread.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "quorin/lib/core/value.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/runtime/convert.h"

namespace quorin::runtime {

class Events {
 public:
  explicit Events(interfaces::EventManager* manager) : manager_(manager) {}

  // The callback receives the event's data values.
  void On(const std::string& name, interfaces::EventCallback callback);
  void Once(const std::string& name, interfaces::EventCallback callback);
  // counter 0 means every event.
  void OnMultiple(const std::string& name, interfaces::EventCallback callback, std::size_t counter);

  // Emits with the given data values: Emit("saved", path, 3, true). Each value is converted to a
  // quorin::Value (numbers, bool, text, Value, vectors and string-keyed maps of these).
  template <typename... Data>
  void Emit(const std::string& name, Data&&... data) {
    Emit(name, List{ToValue(std::forward<Data>(data))...});
  }
  // Emits with `data` as the list of data values (not as one list-valued data value).
  void Emit(const std::string& name, List data);

 private:
  interfaces::EventManager* manager_;
};

std::unique_ptr<Events> NewEvents(interfaces::EventManager* manager);

}  // namespace quorin::runtime
