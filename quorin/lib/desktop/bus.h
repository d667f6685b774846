#pragma once
// Bus: the process's own connection to the session bus, for the desktop services, with a thread
// of its own that runs a GLib main context for it. Signals, method calls on exported objects and
// replies of asynchronous calls are all handled on that thread, whether or not the application
// runs a GLib main loop (the window build does, the bridge build does not). Internal to the
// desktop package: it names GIO.

#include <expected>
#include <functional>
#include <memory>
#include <utility>

#include <gio/gio.h>

#include "quorin/lib/core/error.h"
#include "quorin/lib/desktop/context_thread.h"

namespace quorin::desktop {

class Bus {
 public:
  // Any thread. The connection, made on the first call that finds a session bus; a later call
  // tries again after a failure ("no session bus: ..."). Lives until the process ends.
  static std::expected<Bus*, Error> Session();

  GDBusConnection* connection() const { return connection_; }
  // Any thread. Runs f on the bus thread and returns once it has run (at once on that thread).
  void Run(std::function<void()> f) { thread_.Run(std::move(f)); }

 private:
  explicit Bus(GDBusConnection* connection) : connection_(connection) {}

  GDBusConnection* connection_;
  ContextThread thread_;  // until the process ends
};

// The message of a failed call, without the remote error's name in front; `missing` when the
// name called is not on the bus (nothing owns it and it cannot be started).
std::string CallFailure(GError* error, const std::string& missing);

// Any thread. Calls a method and waits for its reply, `timeoutMs` at most; the reply or the error.
std::expected<GVariant*, GError*> CallSync(Bus* bus, const char* name, const char* path,
                                           const char* interface, const char* method,
                                           GVariant* parameters, int timeoutMs);

}  // namespace quorin::desktop
