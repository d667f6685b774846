#include "quorin/runtime/store.h"

#include "quorin/lib/core/json.h"
#include "quorin/lib/logger/guard.h"
#include "quorin/runtime/runtime.h"

namespace quorin::runtime {
namespace detail {
namespace {

constexpr const char* kBackendUpdate = "quorin:sync:store:updatedbybackend:";
constexpr const char* kFrontendUpdate = "quorin:sync:store:updatedbyfrontend:";
constexpr const char* kFrontendRequest = "quorin:sync:store:requestedbyfrontend:";

}  // namespace

Error StoreCore::emitBackendUpdate(const Value& value) const {
  auto text = json::Write(value);
  // Returns before the emit, so a value without a JSON form sends no event.
  if (!text) return text.error();
  events_.Emit(kBackendUpdate + name_, List{Value(std::move(*text))});
  return {};
}

void StoreCore::listenForPageUpdates(interfaces::EventCallback listener) const {
  events_.On(kFrontendUpdate + name_, std::move(listener));
}

void StoreCore::listenForPageRequests(interfaces::EventCallback requested) const {
  events_.On(kFrontendRequest + name_, std::move(requested));
}

std::expected<Value, Error> StoreCore::readPageUpdate(const List& data) {
  // The page sends one JSON text; when its value is undefined the data holds a null instead.
  if (data.empty())
    return std::unexpected(
        Error("invalid data in store update: expected a JSON text, got nothing"));
  if (!data[0].is_string()) {
    return std::unexpected(Errorf("invalid data in store update: expected a JSON text, got %s",
                                  data[0].DecodedTypeName().c_str()));
  }
  return json::Read(data[0].as_string());
}

void StoreCore::reportThrow(const std::string& name, std::string_view role) {
  logger::ReportThrow(nullptr, "store " + name + ": " + std::string(role));
}

void StoreCore::handleError(const Error& err) const {
  // Works on a copy taken under the lock and calls it unlocked, so a handler may use Get or
  // OnError on the same store without deadlock.
  auto handler = errorHandler();
  if (!handler) return;
  try {
    handler(err);
  } catch (...) {
    reportThrow(name_, "error handler");
  }
}

}  // namespace detail

// Defined here because the header only forward-declares Runtime.
runtime::Events& StoreProvider::events() const { return runtime_.Events; }

std::unique_ptr<StoreProvider> NewStoreProvider(Runtime& runtime) {
  return std::make_unique<StoreProvider>(runtime);
}

}  // namespace quorin::runtime
