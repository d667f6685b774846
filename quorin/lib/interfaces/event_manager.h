#pragma once
// EventManager: the event hub.

#include <cstddef>
#include <memory>
#include <string>

#include "quorin/lib/interfaces/renderer.h"
#include "quorin/lib/interfaces/types.h"

namespace quorin::interfaces {

class EventManager {
 public:
  virtual ~EventManager() = default;
  // Any task; may wait while the queue is full.
  virtual void Emit(const std::string& name, List data = {}) = 0;
  virtual void On(const std::string& name, EventCallback callback) = 0;
  // count 0 means every event.
  virtual void OnMultiple(const std::string& name, EventCallback callback, std::size_t count) = 0;
  virtual void Once(const std::string& name, EventCallback callback) = 0;
  // Queues the record unchanged; may wait while the queue is full.
  virtual void PushEvent(std::shared_ptr<messages::EventData> event) = 0;
  // Returns after the worker has stopped.
  virtual void Shutdown() = 0;
  virtual void Start(Renderer* renderer) = 0;
};

}  // namespace quorin::interfaces
