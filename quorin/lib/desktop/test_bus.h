#pragma once
// For tests: a private session bus of the test's own (a dbus-daemon that starts no services, so
// that nothing installed on the machine answers in a test's place), and a peer on it, a second
// connection with a thread of its own, standing for the desktop's services.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include <gio/gio.h>
#include <glib/gstdio.h>

#include "quorin/lib/desktop/context_thread.h"

namespace quorin::desktop::testing {

// The daemon: started by Start, which points DBUS_SESSION_BUS_ADDRESS at it before anything
// connects, and ended by Stop. Start is false when there is no dbus-daemon.
class PrivateBus {
 public:
  bool Start() {
    gchar* dir = g_dir_make_tmp("quorin-bus-XXXXXX", nullptr);
    if (!dir) return false;
    dir_ = dir;
    g_free(dir);
    const std::string config = dir_ + "/session.conf";
    const std::string text = "<busconfig><type>session</type><listen>unix:tmpdir=" + dir_ +
                             "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>";
    g_file_set_contents(config.c_str(), text.c_str(), -1, nullptr);
    const std::string configArg = "--config-file=" + config;
    const gchar* argv[] = {"dbus-daemon", "--nofork", "--print-address=1", configArg.c_str(),
                           nullptr};
    gint out = -1;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                                  nullptr, nullptr, &pid_, nullptr, &out, nullptr, nullptr)) {
      return false;
    }
    // The address is the daemon's first line, written once it listens.
    std::string address;
    char c;
    while (read(out, &c, 1) == 1 && c != '\n') address += c;
    close(out);
    if (address.empty()) return false;
    g_setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), TRUE);
    return true;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      g_spawn_close_pid(pid_);
    }
    if (!dir_.empty()) {
      g_remove((dir_ + "/session.conf").c_str());
      g_rmdir(dir_.c_str());
    }
  }

 private:
  GPid pid_ = 0;
  std::string dir_;
};

// Another client of the session bus, handling what comes to it on its own thread.
class Peer {
 public:
  Peer() {
    thread_.Run([this] {
      gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
      connection_ = g_dbus_connection_new_for_address_sync(
          address,
          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      g_free(address);
    });
  }
  ~Peer() {
    thread_.Run([this] {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    });
  }

  GDBusConnection* connection() const { return connection_; }

  // Runs f on the peer's thread, where its objects and signal subscriptions are handled.
  void Run(std::function<void()> f) { thread_.Run(std::move(f)); }

  // Owns or gives up a well-known name; true on success.
  bool Own(const char* name, bool own = true) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        own ? "RequestName" : "ReleaseName",
        own ? g_variant_new("(su)", name, 4u) : g_variant_new("(s)", name), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply) return false;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    return result == 1;  // primary owner, or released
  }

  // A method call from the peer, waited for; the reply, or nullptr with `error` set.
  GVariant* Call(const std::string& name, const char* path, const char* interface,
                 const char* method, GVariant* parameters, std::string* error = nullptr) {
    GError* e = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(connection_, name.c_str(), path, interface, method, parameters,
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &e);
    if (!reply) {
      if (error) *error = e->message;
      g_error_free(e);
    }
    return reply;
  }

 private:
  ContextThread thread_;
  GDBusConnection* connection_ = nullptr;
};

}  // namespace quorin::desktop::testing
