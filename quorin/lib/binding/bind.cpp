/*
 * Holds the non-template parts of binding: trimming a symbol's name out of pretty-function text,
 * and building the Bindable for a function or for an absent object.
 */
#include "quorin/lib/binding/bind.h"

namespace quorin::binding::detail {

std::string_view SymbolName(std::string_view pretty_function) {
  std::string_view name = TemplateArgumentOf(pretty_function);
  while (!name.empty() && (name.front() == '(' || name.front() == '&' || name.front() == ' ')) {
    name.remove_prefix(1);
  }
  while (!name.empty() && name.back() == ')') name.remove_suffix(1);
  return name;
}

std::shared_ptr<const Bindable> Nil() { return std::make_shared<Bindable>(); }

std::shared_ptr<const Bindable> DescribeFunction(CallableDescriptor callable) {
  auto bindable = std::make_shared<Bindable>();
  bindable->nil = false;
  // Must come before the move below, which may leave callable's inputs and results empty.
  bindable->type = FuncOf(callable.inputs, callable.results);
  bindable->function = std::move(callable);
  return bindable;
}

}  // namespace quorin::binding::detail
