/*
 * Decides whether a start becomes the serving instance or passes its arguments on, with blocking
 * GDBus calls made in a fixed order: connect, register the object, request the name. Both
 * processes derive the object path from the same id, so they agree on the address without
 * exchanging it. State holds the connection and the registration and is also the raw user data of
 * the method handler, so it has to live as long as the object is registered. Trouble with the bus
 * before ownership is settled leads to an unguarded normal run, while a failed hand-over is an
 * error.
 */
#include "quorin/app/single_instance.h"

#include <gio/gio.h>

#include <utility>

namespace quorin::app {
namespace {

constexpr const char* kInterface = "quorin.SingleInstance";
constexpr const char* kIntrospection =
    "<node><interface name='quorin.SingleInstance'>"
    "<method name='HandOver'><arg type='aay' name='arguments' direction='in'/></method>"
    "</interface></node>";
constexpr int kHandOverTimeoutMs = 5000;

// The bus's answers to RequestName.
constexpr guint32 kPrimaryOwner = 1, kAlreadyOwner = 4;
// Without this flag the bus would put a later start in the queue for the name, and it would become
// owner once the first one exits.
constexpr guint32 kDoNotQueue = 4;

// Object path elements allow no hyphen, though bus names do, so "org.example.my-app" becomes
// "/org/example/my_app".
std::string objectPathOf(std::string_view id) {
  std::string path = "/";
  for (char c : id) path += c == '.' ? '/' : c == '-' ? '_' : c;
  return path;
}

// Frees the error but cannot clear the caller's pointer. GLib wants a null error before a call, so
// callers return right after this instead of reusing the variable.
std::string takeError(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

}  // namespace

struct SingleInstance::State {
  GDBusConnection* bus = nullptr;
  guint registration = 0;
  OnArguments onArguments;
  std::shared_ptr<logger::CustomLogger> log;

  // The object is unregistered while the connection reference is still held. It also ends the
  // callbacks' use of this State, which GDBus knows only by raw pointer.
  ~State() {
    if (registration != 0) g_dbus_connection_unregister_object(bus, registration);
    if (bus) g_object_unref(bus);
  }
};

namespace {

void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                  GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* state = static_cast<SingleInstance::State*>(data);
  if (g_strcmp0(method, "HandOver") != 0) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", method);
    return;
  }
  std::vector<std::string> arguments;
  gsize count = 0;
  // The child is a new reference, and the array read from it borrows its strings. Only the array
  // itself is freed, and the list is released after the strings have been copied.
  GVariant* list = g_variant_get_child_value(parameters, 0);
  const gchar** texts = g_variant_get_bytestring_array(list, &count);
  for (gsize i = 0; i < count; ++i) {
    gchar* valid = g_utf8_make_valid(texts[i], -1);
    arguments.emplace_back(valid);
    g_free(valid);
  }
  g_free(texts);
  g_variant_unref(list);
  // Answered first: the second start ends at once, whatever the application does with them.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  state->log->Infof("A second start handed over %zu argument(s)", arguments.size());
  if (state->onArguments) state->onArguments(std::move(arguments));
}

// The two null entries are the property getter and setter; the interface declares no properties.
const GDBusInterfaceVTable kVTable = {onMethodCall, nullptr, nullptr, {}};

}  // namespace

Error CheckSingleInstanceID(std::string_view id) {
  const std::string name(id);
  // GDBus also counts unique names such as ":1.42" as valid names, but the bus assigns those
  // itself, so they are ruled out separately.
  if (!g_dbus_is_name(name.c_str()) || g_dbus_is_unique_name(name.c_str())) {
    return Error("SingleInstanceID '" + name +
                 "' is not a reverse-DNS name such as \"org.example.Editor\" (two or more "
                 "elements of letters, digits, \"_\" and \"-\", none beginning with a digit)");
  }
  return {};
}

SingleInstance::SingleInstance(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here because destroying the unique_ptr needs the complete State, which the header only
// declares.
SingleInstance::~SingleInstance() = default;

std::expected<SingleInstance::Outcome, Error> SingleInstance::Claim(
    const std::string& id, const std::vector<std::string>& arguments, OnArguments onArguments,
    std::shared_ptr<logger::CustomLogger> log) {
  if (auto err = CheckSingleInstanceID(id)) return std::unexpected(err);
  auto state = std::make_unique<State>();
  state->onArguments = std::move(onArguments);
  state->log = log;

  GError* error = nullptr;
  state->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!state->bus) {
    log->Warnf(
        "No session bus (%s): running as a normal instance, without the one-instance "
        "guard",
        takeError(error).c_str());
    return Outcome{};
  }
  const std::string path = objectPathOf(id);

  // Served before the name is asked for, so that a start that finds the name owned never
  // calls a method that is not there yet.
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // The raw State pointer stays valid when the unique_ptr is later moved into the guard, because
  // the State itself does not move. On the early returns its destructor undoes the registration.
  state->registration = g_dbus_connection_register_object(
      state->bus, path.c_str(), g_dbus_node_info_lookup_interface(node, kInterface), &kVTable,
      state.get(), nullptr, &error);
  g_dbus_node_info_unref(node);
  if (state->registration == 0) {
    log->Warnf("Cannot serve the one-instance guard (%s): running as a normal instance",
               takeError(error).c_str());
    return Outcome{};
  }

  GVariant* reply = g_dbus_connection_call_sync(
      state->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", id.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) {
    log->Warnf("The session bus refused the name %s (%s): running as a normal instance", id.c_str(),
               takeError(error).c_str());
    return Outcome{};
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  if (answer == kPrimaryOwner || answer == kAlreadyOwner) {
    // The constructor is private, so make_unique cannot reach it.
    return Outcome{std::unique_ptr<SingleInstance>(new SingleInstance(std::move(state))), true};
  }

  // Another process holds the name: hand the arguments over and end.
  g_dbus_connection_unregister_object(state->bus, state->registration);
  // Zero tells the State destructor that there is nothing left to unregister.
  state->registration = 0;
  std::vector<const gchar*> texts;
  for (const auto& argument : arguments) texts.push_back(argument.c_str());
  // The explicit length means no terminating null is needed, and an empty argument list works too.
  // The new value is floating: the tuple below takes it over and the call consumes the tuple, so
  // neither is released here.
  GVariant* list = g_variant_new_bytestring_array(texts.data(), static_cast<gssize>(texts.size()));
  reply = g_dbus_connection_call_sync(state->bus, id.c_str(), path.c_str(), kInterface, "HandOver",
                                      g_variant_new_tuple(&list, 1), nullptr,
                                      G_DBUS_CALL_FLAGS_NONE, kHandOverTimeoutMs, nullptr, &error);
  if (!reply) {
    return std::unexpected(Error("the running instance of " + id +
                                 " did not take the arguments: " + takeError(error)));
  }
  g_variant_unref(reply);
  return Outcome{nullptr, false};
}

}  // namespace quorin::app
