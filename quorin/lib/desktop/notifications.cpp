/*
 * Sends desktop notifications over D-Bus and turns the service's signals about them into events of
 * the hub. The first Send or Close connects to the session bus and subscribes to the signals;
 * later calls reuse that connection. A successful Send records the service's id in a set, and the
 * signal handler drops signals whose id is not in it. That set is used on the bus thread alone and
 * has no lock, while the mutex guards connecting. Send and Close block their caller until an
 * answer, an error or the timeout comes.
 */
#include "quorin/lib/desktop/notifications.h"

#include <future>
#include <mutex>
#include <set>
#include <utility>

#include "quorin/lib/desktop/bus.h"
#include "quorin/lib/desktop/state_ref.h"

namespace quorin::desktop {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kPatienceMs = 5000;
constexpr const char* kNoService = "no notification service on the session bus";

// A path is given to the service as a file address; a theme's name as it is.
std::string IconText(const std::string& icon) {
  if (icon.empty() || icon.front() != '/') return icon;
  gchar* uri = g_filename_to_uri(icon.c_str(), nullptr, nullptr);
  if (!uri) return icon;
  std::string out(uri);
  g_free(uri);
  return out;
}

}  // namespace

// Shared because it has two holders: the Notifications object, and the signal subscription through
// the reference made by Keep. A signal still under way while the object is destroyed therefore
// finds a valid state.
struct Notifications::State : std::enable_shared_from_this<Notifications::State> {
  interfaces::EventManager* events;
  std::string appName;
  std::mutex mu;
  Bus* bus = nullptr;            // set once connected
  guint subscription = 0;        // bus thread
  std::set<std::uint32_t> sent;  // bus thread: ids this process sent and not yet closed

  // Bus thread. Only the service's own signals of notifications sent here go on.
  static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* signal, GVariant* parameters, gpointer data) {
    State* state = Kept<State>(data);
    guint32 id = 0;
    if (g_str_equal(signal, "ActionInvoked") &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      // The id stays in the set after an action, since the closing of the same notification is
      // still to be reported.
      if (!state->sent.contains(id)) return;
      state->events->Emit("quorin:notification:action", List{Value(id), Value(action)});
    } else if (g_str_equal(signal, "NotificationClosed") &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint32 reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      // Erasing doubles as the membership test: a foreign id, or a second closing of the same id,
      // removes nothing and is dropped.
      if (state->sent.erase(id) == 0) return;
      state->events->Emit("quorin:notification:closed", List{Value(id), Value(reason)});
    }
  }

  // Any thread: the bus, subscribed to the service's signals.
  std::expected<Bus*, Error> connect() {
    std::lock_guard lock(mu);
    // The lock covers the whole of connect, so two first calls at once cannot subscribe twice. A
    // failed connection leaves `bus` null, and the next call tries again.
    if (bus) return bus;
    auto session = Bus::Session();
    if (!session) return session;
    (*session)->Run([&] {
      // Subscribed on the bus thread, so that the signals are handled there.
      subscription = g_dbus_connection_signal_subscribe(
          (*session)->connection(), kName, kName, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
          onSignal, Keep(shared_from_this()), Release<State>);
    });
    // Set after subscribing, as the destructor takes a non-null bus to mean that there is a
    // subscription to end.
    bus = *session;
    return bus;
  }
};

Notifications::Notifications(interfaces::EventManager* events, std::string appName)
    : state_(std::make_shared<State>()) {
  state_->events = events;
  if (appName.empty()) {
    const char* program = g_get_prgname();
    appName = program ? program : "quorin";
  }
  state_->appName = std::move(appName);
}

Notifications::~Notifications() {
  std::lock_guard lock(state_->mu);
  if (!state_->bus) return;
  state_->bus->Run([state = state_.get()] {
    g_dbus_connection_signal_unsubscribe(state->bus->connection(), state->subscription);
  });
}

std::expected<std::uint32_t, Error> Notifications::Send(const std::string& title,
                                                        const std::string& body) {
  return Send(Notification{title, body, {}, {}, -1});
}

std::expected<std::uint32_t, Error> Notifications::Send(const Notification& notification) {
  auto bus = state_->connect();
  if (!bus) return std::unexpected(bus.error());

  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // The protocol wants one flat list of ID and label in turn, so two actions give four strings.
  for (const auto& action : notification.Actions) {
    g_variant_builder_add(&actions, "s", action.ID.c_str());
    g_variant_builder_add(&actions, "s", action.Label.c_str());
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // g_variant_new ends both builders and copies the strings, so IconText's temporary need only
  // last for this statement. The 0 says that no earlier notification is replaced.
  GVariant* parameters =
      g_variant_new("(susssasa{sv}i)", state_->appName.c_str(), 0u,
                    IconText(notification.Icon).c_str(), notification.Title.c_str(),
                    notification.Body.c_str(), &actions, &hints, notification.TimeoutMs);

  // Called from the bus thread, so that the reply is handled there before any signal about the
  // new notification: its id is known by the time its action is reported.
  struct Call {
    State* state;
    std::promise<std::expected<std::uint32_t, Error>> answer;
  };
  // The callback gets a pointer to this local, and answer.get() keeps the frame in place until the
  // callback has set the answer.
  Call call{state_.get(), {}};
  auto answer = call.answer.get_future();
  (*bus)->Run([&] {
    g_dbus_connection_call(
        (*bus)->connection(), kName, kPath, kName, "Notify", parameters, G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, kPatienceMs, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* call = static_cast<Call*>(data);
          GError* error = nullptr;
          GVariant* reply =
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          if (!reply) {
            call->answer.set_value(std::unexpected(Error(CallFailure(error, kNoService))));
            g_error_free(error);
            return;
          }
          guint32 id = 0;
          g_variant_get(reply, "(u)", &id);
          g_variant_unref(reply);
          // This must precede set_value: once the answer is set, Send may return and `call` be
          // gone.
          call->state->sent.insert(id);
          call->answer.set_value(id);
        },
        &call);
  });
  return answer.get();
}

Error Notifications::Close(std::uint32_t id) {
  auto bus = state_->connect();
  if (!bus) return bus.error();
  // The id is not taken out of `sent` here. The service's NotificationClosed signal does that, so
  // a closing asked for by the program is reported as an event too.
  auto reply = CallSync(*bus, kName, kPath, kName, "CloseNotification", g_variant_new("(u)", id),
                        kPatienceMs);
  if (!reply) {
    Error err(CallFailure(reply.error(), kNoService));
    g_error_free(reply.error());
    return err;
  }
  g_variant_unref(*reply);
  return {};
}

std::unique_ptr<Notifications> NewNotifications(interfaces::EventManager* events,
                                                std::string appName) {
  return std::make_unique<Notifications>(events, std::move(appName));
}

}  // namespace quorin::desktop
