#pragma once
// IPCManager: the dispatcher of page messages.

#include <string>

#include "quorin/lib/interfaces/binding_manager.h"
#include "quorin/lib/interfaces/renderer.h"
#include "quorin/lib/interfaces/types.h"

namespace quorin::interfaces {

class EventManager;

class IPCManager {
 public:
  virtual ~IPCManager() = default;
  virtual void BindRenderer(Renderer* renderer) = 0;
  // Parses and queues one page message (may wait while the queue is full). For a call, `callback`
  // is later invoked at most once, from another task, with the serialised response.
  virtual void Dispatch(const std::string& message, CallbackFunc callback) = 0;
  // Returns after the worker has stopped.
  virtual void Shutdown() = 0;
  virtual void Start(EventManager* events, BindingManager* bindings) = 0;
};

}  // namespace quorin::interfaces
