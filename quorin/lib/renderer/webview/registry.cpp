/*
 * Holds posted functions by index and message callbacks by window handle, in two maps behind one
 * mutex. A function enters through registerWork and leaves through runDispatched, which runs it,
 * or discardWork, which drops it. Callbacks stay until their window is unregistered. Code that
 * calls out first takes what it needs under the lock and then releases it, because std::mutex is
 * not recursive and a function that posts again would lock it twice.
 */
#include "quorin/lib/renderer/webview/registry.h"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace quorin::renderer::webview {
namespace {

struct Registered {
  WebView* window = nullptr;
  ExternalInvokeCallbackFunc callback;
};

struct Registries {
  std::mutex registryLock;
  std::unordered_map<std::uintptr_t, std::function<void()>> pendingWork;
  std::uintptr_t nextWorkIndex = 0;
  std::unordered_map<NativeWindow*, Registered> externalCallbacks;
};

Registries& registries() {
  // Never destroyed: tasks may still post while the process exits.
  static auto* r = new Registries;
  return *r;
}

}  // namespace

std::uintptr_t registerWork(std::function<void()> f) {
  auto& r = registries();
  std::lock_guard lock(r.registryLock);
  // The index just used is reused once its function has run, so indices stay small.
  while (r.pendingWork.contains(r.nextWorkIndex)) ++r.nextWorkIndex;
  // The counter only moves forward: with 0 and 1 stored the next index is 2, even if 0 has run in
  // the meantime.
  r.pendingWork.emplace(r.nextWorkIndex, std::move(f));
  return r.nextWorkIndex;
}

void discardWork(const std::vector<std::uintptr_t>& indices) {
  auto& r = registries();
  std::lock_guard lock(r.registryLock);
  for (auto index : indices) r.pendingWork.erase(index);
}

void runDispatched(std::uintptr_t index) {
  std::function<void()> f;
  {
    auto& r = registries();
    std::lock_guard lock(r.registryLock);
    auto it = r.pendingWork.find(index);
    // The index may have been discarded after it was posted.
    if (it == r.pendingWork.end()) return;
    f = std::move(it->second);
    r.pendingWork.erase(it);
  }
  if (f) f();
}

void registerExternalCallback(NativeWindow* handle, WebView* window,
                              ExternalInvokeCallbackFunc callback) {
  // Calling an empty std::function throws, so a missing callback becomes one that does nothing.
  if (!callback) callback = [](WebView*, const std::string&) {};
  auto& r = registries();
  std::lock_guard lock(r.registryLock);
  r.externalCallbacks[handle] = Registered{window, std::move(callback)};
}

void unregisterExternalCallback(NativeWindow* handle) {
  auto& r = registries();
  std::lock_guard lock(r.registryLock);
  r.externalCallbacks.erase(handle);
}

void deliverExternalMessage(NativeWindow* handle, std::string_view text) {
  Registered found;
  {
    auto& r = registries();
    std::lock_guard lock(r.registryLock);
    auto it = r.externalCallbacks.find(handle);
    if (it == r.externalCallbacks.end()) return;
    // A copy, not a move: the entry must serve later messages, and the copy stays callable if the
    // callback unregisters its own handle.
    found = it->second;
  }
  found.callback(found.window, std::string(text));
}

}  // namespace quorin::renderer::webview
