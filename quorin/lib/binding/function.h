#pragma once
// boundFunction: one bound function under its full name ("main.basic").

#include <expected>
#include <memory>

#include "quorin/lib/binding/bound_callable.h"

namespace quorin::binding {

class BoundFunction final : public BoundCallable {
 public:
  BoundFunction(std::string fullName, CallableDescriptor callable);
};

// Creates the record and applies the signature rules; their failure is the error.
std::expected<std::unique_ptr<BoundFunction>, Error> newBoundFunction(CallableDescriptor callable);

}  // namespace quorin::binding
