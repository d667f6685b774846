/*
 * Hands subscriptions and emitted data straight to the event manager, which is held by plain
 * pointer and must therefore outlive this object.
 */
#include "quorin/runtime/events.h"

namespace quorin::runtime {

void Events::On(const std::string& name, interfaces::EventCallback callback) {
  manager_->On(name, std::move(callback));
}

void Events::Once(const std::string& name, interfaces::EventCallback callback) {
  manager_->Once(name, std::move(callback));
}

void Events::OnMultiple(const std::string& name, interfaces::EventCallback callback,
                        std::size_t counter) {
  manager_->OnMultiple(name, std::move(callback), counter);
}

// The template Emit ends here too, once its arguments have been converted into a List.
void Events::Emit(const std::string& name, List data) { manager_->Emit(name, std::move(data)); }

std::unique_ptr<Events> NewEvents(interfaces::EventManager* manager) {
  return std::make_unique<Events>(manager);
}

}  // namespace quorin::runtime
