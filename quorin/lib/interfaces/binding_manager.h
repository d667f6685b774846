#pragma once
// BindingManager: the registry of callables the page may call.

#include <memory>

#include "quorin/lib/interfaces/renderer.h"
#include "quorin/lib/interfaces/types.h"

namespace quorin::interfaces {

class BindingManager {
 public:
  virtual ~BindingManager() = default;
  // Only records the object; checked at Start.
  virtual void Bind(std::shared_ptr<const binding::Bindable> object) = 0;
  // Any task; calls may overlap. The argument text is the registry's, to free once decoded.
  virtual CallResult ProcessCall(messages::CallData call) = 0;
  virtual void Shutdown() = 0;
  virtual Error Start(Renderer* renderer, Runtime runtime) = 0;
};

}  // namespace quorin::interfaces
