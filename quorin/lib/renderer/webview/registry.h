#pragma once
// The window layer's process-wide registries: functions waiting to run on the main thread, and the
// message callback of each window. One lock guards both; it is never held while a posted function
// or a callback runs, so either may post again.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/lib/renderer/webview/webview.h"

namespace quorin::renderer::webview {

struct NativeWindow;

// Any thread. Stores f under a free index and returns the index.
std::uintptr_t registerWork(std::function<void()> f);
// Any thread. Drops functions that will never run (their window is gone).
void discardWork(const std::vector<std::uintptr_t>& indices);

// Main thread only. Runs the function stored under the index, once; an unknown index does nothing.
void runDispatched(std::uintptr_t index);

void registerExternalCallback(NativeWindow* handle, WebView* window,
                              ExternalInvokeCallbackFunc callback);
void unregisterExternalCallback(NativeWindow* handle);

// Main thread only. Passes the text, whole, to the callback of the window with this handle; a
// handle without callback drops it.
void deliverExternalMessage(NativeWindow* handle, std::string_view text);

}  // namespace quorin::renderer::webview
