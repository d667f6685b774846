#pragma once
// boundMethod: one method of a bound object, bound to that object, under the full name
// "main.Counter.Increment". QuorinInit and QuorinShutdown are recognised here.

#include <any>
#include <expected>
#include <memory>
#include <string>

#include "quorin/lib/binding/bound_callable.h"

namespace quorin::binding {

class BoundMethod final : public BoundCallable {
 public:
  BoundMethod(std::string name, std::string fullName, CallableDescriptor method);

  const std::string& Name() const { return name_; }
  bool isQuorinInit() const { return is_quorin_init_; }
  bool isQuorinShutdown() const { return is_quorin_shutdown_; }

  Error processQuorinInit();
  Error processQuorinShutdown();

  // Runs an init method with the runtime record as its one argument; returns its error, or the
  // text of what it threw.
  Error callWithRuntime(const std::any& runtime) const;

 private:
  std::string name_;
  bool is_quorin_init_ = false;
  bool is_quorin_shutdown_ = false;
};

std::expected<std::unique_ptr<BoundMethod>, Error> newBoundMethod(std::string name,
                                                                  std::string fullName,
                                                                  CallableDescriptor method);

}  // namespace quorin::binding
