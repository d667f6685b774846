// Brief: callables marked as returning at once, whose calls need no task of their own.
#include "quorin/lib/binding/bind.h"

namespace quorin::binding {

std::shared_ptr<const Bindable> Brief(std::shared_ptr<const Bindable> bindable) {
  if (bindable == nullptr || bindable->nil) return bindable;  // absent: Start refuses it
  auto marked = std::make_shared<Bindable>(*bindable);
  if (marked->function) marked->function->brief = true;
  for (auto& method : marked->methods) method.brief = true;
  return marked;
}

}  // namespace quorin::binding
