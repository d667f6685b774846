#pragma once
// BindingManager: the registry of callables the page may call.

#include <memory>
#include <string_view>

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
  // Any task, once started: whether calls of this name were marked as returning at once, so that
  // they may run on the delivering thread instead of a task of their own.
  virtual bool RunsBriefly(std::string_view /*bindingName*/) const { return false; }
  virtual void Shutdown() = 0;
  virtual Error Start(Renderer* renderer, Runtime runtime) = 0;
};

}  // namespace quorin::interfaces
