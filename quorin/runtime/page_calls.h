#pragma once
// The page's door to the runtime's desktop services: the internal calls
// ".quorin.Clipboard.<Command>", ".quorin.Notifications.<Command>", ".quorin.Tray.<Command>" and
// ".quorin.Menu.Set" that window.quorin's Clipboard, Notifications, Tray and Menu make. Each
// call's data is the JSON text of its one argument (a text, a number or an object with the lower-case keys of the page's typings).

#include "quorin/lib/binding/manager.h"
#include "quorin/runtime/runtime.h"

namespace quorin::runtime {

// Before the registry starts. `rt` must outlive the registry's calls.
void ServePageCalls(binding::Manager& registry, Runtime& rt);

}  // namespace quorin::runtime
