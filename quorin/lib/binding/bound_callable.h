#pragma once
// What bound functions and bound methods share: the signature rules, the call path from the
// page's JSON argument text to the callable, and the outcome of a call.

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/lib/binding/bindable.h"
#include "quorin/lib/binding/type_descriptor.h"
#include "quorin/lib/core/error.h"
#include "quorin/lib/core/value.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/logger/custom.h"

namespace quorin::binding {

class BoundCallable {
 public:
  virtual ~BoundCallable() = default;

  const std::string& fullName() const { return full_name_; }
  const std::vector<const TypeDescriptor*>& inputs() const { return inputs_; }
  // For the typed declarations; may be shorter than inputs() or empty.
  const std::vector<std::string>& parameterNames() const { return callable_.parameter_names; }
  // Filled only when the result rules pass.
  const std::vector<const TypeDescriptor*>& returnTypes() const { return return_types_; }
  // Marked by the application as returning at once (Brief, bind.h).
  bool brief() const { return callable_.brief; }
  const logger::CustomLogger& log() const { return *log_; }

  // Records the parameter and result types and applies the signature rules.
  Error processParameters();

  // Reads the JSON argument list, converts each argument and invokes the callable. Whatever the
  // callable throws passes through to the caller. The text is let go of once it is read, and each
  // argument moves on from stage to stage: a page's megabytes are held once, not at every stage.
  std::expected<Results, Error> call(std::string data) const;

  // Converts one decoded argument (index from 0) for a parameter of `type`.
  std::expected<Value, Error> setInputValue(std::size_t index, const TypeDescriptor& type,
                                            Value value) const;

  // The page's view of `results`: the error of the last declared result if it is set, else the
  // first value (none when nothing was returned or the first result is an error).
  interfaces::CallResult outcome(Results results) const;

 protected:
  // `label` names the callable in signature messages: the full name for a function, the own
  // name for a method.
  BoundCallable(std::string fullName, std::string label, bool isMethod,
                CallableDescriptor callable);

  const CallableDescriptor& callable() const { return callable_; }

 private:
  std::string full_name_;
  std::string label_;
  bool is_method_;
  CallableDescriptor callable_;
  std::vector<const TypeDescriptor*> inputs_;
  std::vector<const TypeDescriptor*> return_types_;
  std::shared_ptr<logger::CustomLogger> log_;
  bool has_error_return_type_ = false;
};

// The error for the exception being handled: its what() text, or a fixed text when it carries
// none. Call only inside a catch block.
Error ErrorFromCurrentException();

// "[a <nil> some error]": a results list in the default text form.
std::string ResultsText(const Results& results);

}  // namespace quorin::binding
