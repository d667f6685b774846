#include "quorin/lib/desktop/bus.h"

#include <future>
#include <mutex>
#include <thread>

namespace quorin::desktop {
namespace {

std::thread::id busThread;

}  // namespace

Bus::Bus(GDBusConnection* connection, GMainContext* context)
    : connection_(connection), context_(context) {}

std::expected<Bus*, Error> Bus::Session() {
  static std::mutex mu;
  static Bus* bus = nullptr;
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
  g_free(address);
  if (!connection) {
    Error err("no session bus: " + std::string(error->message));
    g_error_free(error);
    return std::unexpected(err);
  }
  g_dbus_connection_set_exit_on_close(connection, FALSE);

  GMainContext* context = g_main_context_new();
  std::promise<void> started;
  std::thread([context, &started] {
    g_main_context_push_thread_default(context);
    busThread = std::this_thread::get_id();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    started.set_value();
    g_main_loop_run(loop);  // until the process ends
  }).detach();
  started.get_future().wait();
  bus = new Bus(connection, context);
  return bus;
}

bool Bus::OnBusThread() const { return std::this_thread::get_id() == busThread; }

void Bus::Run(std::function<void()> f) {
  if (OnBusThread()) {
    f();
    return;
  }
  struct Job {
    std::function<void()> f;
    std::promise<void> done;
  };
  Job job{std::move(f), {}};
  auto done = job.done.get_future();
  g_main_context_invoke(
      context_,
      [](gpointer data) {
        auto* job = static_cast<Job*>(data);
        job->f();
        job->done.set_value();
        return G_SOURCE_REMOVE;
      },
      &job);
  done.wait();
}

std::string CallFailure(GError* error, const std::string& missing) {
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    return missing;
  }
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  return error->message;
}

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
