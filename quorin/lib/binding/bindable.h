#pragma once
// Bindable: what the application hands to Bind, described for the registry. Built by the
// templates of bind.h; the registry (manager.h) applies its rules to it.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quorin/lib/binding/type_descriptor.h"
#include "quorin/lib/core/error.h"
#include "quorin/lib/core/value.h"

namespace quorin::binding {

// One returned value: a value, or an error result (set or not).
using Result = std::variant<Value, Error>;
using Results = std::vector<Result>;

// Calls the callable with arguments already converted for its parameters (convert.h), which move
// into the parameters taken by value. May throw whatever the callable throws; the registry
// catches it.
using Invoker = std::function<Results(List arguments)>;

// Calls a callable whose one parameter is a reference, with the value an std::any holds; how
// init methods receive the runtime record.
using AnyInvoker = std::function<std::optional<Results>(const std::any& argument)>;

struct CallableDescriptor {
  // A function's full name ("main.basic", "api.name"); a method's own name ("Increment").
  std::string name;
  std::vector<const TypeDescriptor*> inputs;
  std::vector<const TypeDescriptor*> results;
  // Names of the parameters, for the typed declarations only (parameter_names.h); often empty.
  std::vector<std::string> parameter_names;
  Invoker invoke;
  // Marked by the application as brief (Brief, bind.h): its calls may run where they arrive,
  // without a task of their own.
  bool brief = false;
  // Set when there is exactly one parameter and it is a reference. Returns nothing when the
  // std::any holds another type.
  AnyInvoker invoke_with_any;
};

class Bindable {
 public:
  // True for an absent value (nullptr, a null object reference or an empty function).
  bool nil = true;
  // The value's own type: kind "func" for functions, "ptr" for objects, anything else otherwise.
  TypeDescriptor type;
  // Kind "func".
  std::optional<CallableDescriptor> function;
  // Kind "ptr": the object's methods, in any order, each already bound to the object.
  std::vector<CallableDescriptor> methods;
  // Kind "ptr": its type has a QUORIN_METHODS list (without one, nothing of it is bound).
  bool listsMethods = false;
  // Keeps a shared object alive while it is bound.
  std::shared_ptr<const void> owner;
};

}  // namespace quorin::binding
