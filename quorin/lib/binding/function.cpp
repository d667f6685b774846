#include "quorin/lib/binding/function.h"

namespace quorin::binding {

BoundFunction::BoundFunction(std::string fullName, CallableDescriptor callable)
    : BoundCallable(fullName, fullName, /*isMethod=*/false, std::move(callable)) {}

std::expected<std::unique_ptr<BoundFunction>, Error> newBoundFunction(CallableDescriptor callable) {
  // A name given with a package path ("example.com/app/api.add") keeps what follows the last "/".
  std::string fullName = callable.name.substr(callable.name.rfind('/') + 1);
  auto function = std::make_unique<BoundFunction>(std::move(fullName), std::move(callable));
  if (auto err = function->processParameters()) return std::unexpected(err);
  return function;
}

}  // namespace quorin::binding
