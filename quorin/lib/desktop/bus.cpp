/*
 * Opens one session bus connection for the process and makes blocking calls on it. Session caches
 * only a success; CallSync passes back either a reply or a GError, and CallFailure turns such an
 * error into text.
 */
#include "quorin/lib/desktop/bus.h"

#include <mutex>

namespace quorin::desktop {

std::expected<Bus*, Error> Bus::Session() {
  static std::mutex mu;
  static Bus* bus = nullptr;
  // Held while connecting too, so callers that arrive together wait and get the same Bus.
  std::lock_guard lock(mu);
  if (bus) return bus;

  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) {
    Error err("no session bus: " + std::string(error->message));
    g_error_free(error);
    return std::unexpected(err);
  }
  // A connection of our own rather than GIO's shared one: the shared one ends the process when
  // the bus goes away, and its signals would arrive in whatever context subscribed.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  // Freed before the check, so the failure path needs no second free.
  g_free(address);
  if (!connection) {
    Error err("no session bus: " + std::string(error->message));
    g_error_free(error);
    return std::unexpected(err);
  }
  g_dbus_connection_set_exit_on_close(connection, FALSE);

  bus = new Bus(connection);
  return bus;
}

// Borrows the error: the caller still frees it, though stripping edits its message in place, so
// "GDBus.Error:a.b.Failed: boom" becomes "boom".
std::string CallFailure(GError* error, const std::string& missing) {
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    return missing;
  }
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  return error->message;
}

// The caller owns what comes back, and must unref the reply or free the error. A floating
// `parameters` is consumed by the call.
std::expected<GVariant*, GError*> CallSync(Bus* bus, const char* name, const char* path,
                                           const char* interface, const char* method,
                                           GVariant* parameters, int timeoutMs) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus->connection(), name, path, interface, method, parameters,
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error);
  if (!reply) return std::unexpected(error);
  return reply;
}

}  // namespace quorin::desktop
