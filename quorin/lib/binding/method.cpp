#include "quorin/lib/binding/method.h"

#include <variant>

namespace quorin::binding {

// The base is initialised before name_, so it gets a copy of name; moving it there would leave
// name_ with an unspecified value.
BoundMethod::BoundMethod(std::string name, std::string fullName, CallableDescriptor method)
    : BoundCallable(std::move(fullName), name, /*isMethod=*/true, std::move(method)),
      name_(std::move(name)) {}

Error BoundMethod::processQuorinInit() {
  if (inputs().size() != 1) {
    return Errorf("Invalid QuorinInit() definition. Expected 1 input, but got %d",
                  static_cast<int>(inputs().size()));
  }
  const std::string& input = inputs()[0]->full_name;
  log().Debugf("QuorinInit input type: %s", input.c_str());
  if (input != "*runtime.Runtime") {
    return Errorf(
        "Invalid QuorinInit() definition. Expected input to be quorin.Runtime, but got %s",
        input.c_str());
  }
  if (returnTypes().size() != 1) {
    return Errorf("Invalid QuorinInit() definition. Expected 1 return type, but got %d",
                  static_cast<int>(returnTypes().size()));
  }
  const std::string& output = returnTypes()[0]->full_name;
  log().Debugf("QuorinInit output type: %s", output.c_str());
  if (output != "error") {
    return Errorf("Invalid QuorinInit() definition. Expected input to be error, but got %s",
                  output.c_str());
  }
  is_quorin_init_ = true;
  return {};
}

Error BoundMethod::processQuorinShutdown() {
  if (!inputs().empty()) {
    return Errorf("Invalid QuorinShutdown() definition. Expected 0 inputs, but got %d",
                  static_cast<int>(inputs().size()));
  }
  if (!returnTypes().empty()) {
    return Errorf("Invalid QuorinShutdown() definition. Expected 0 return types, but got %d",
                  static_cast<int>(returnTypes().size()));
  }
  is_quorin_shutdown_ = true;
  return {};
}

Error BoundMethod::callWithRuntime(const std::any& runtime) const {
  if (!callable().invoke_with_any) {
    return Errorf("%s cannot receive the runtime", fullName().c_str());
  }
  try {
    std::optional<Results> results = callable().invoke_with_any(runtime);
    if (!results) {
      // inputs()[0] relies on the single input that processQuorinInit insists on.
      return Errorf("%s cannot receive the runtime: it is not a %s", fullName().c_str(),
                    inputs()[0]->full_name.c_str());
    }
    if (results->empty()) return {};
    // get_if gives null when the last result is not an Error, which counts as success.
    if (const auto* error = std::get_if<Error>(&results->back())) return *error;
    return {};
  } catch (...) {
    // Has to run inside the handler, while the exception is still the current one.
    return ErrorFromCurrentException();
  }
}

std::expected<std::unique_ptr<BoundMethod>, Error> newBoundMethod(std::string name,
                                                                  std::string fullName,
                                                                  CallableDescriptor method) {
  // name is copied, not moved, because the comparisons below still read it.
  auto bound = std::make_unique<BoundMethod>(name, std::move(fullName), std::move(method));
  Error err = bound->processParameters();
  if (name == "QuorinInit") err = bound->processQuorinInit();
  if (name == "QuorinShutdown") err = bound->processQuorinShutdown();
  if (err) return std::unexpected(err);
  return bound;
}

}  // namespace quorin::binding
