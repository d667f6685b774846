#include "quorin/lib/renderer/bridge/session.h"

#include <utility>

#include <chrono>

#include "quorin/assets/assets.h"
#include "quorin/lib/core/task.h"
#include "quorin/lib/logger/log.h"
#include "quorin/lib/renderer/bridge/frame.h"

namespace quorin::renderer::bridge {
namespace {

using namespace std::chrono_literals;

constexpr auto kCloseDeadline = 1s;  // for the close handshake, once nothing else is to be sent
constexpr std::size_t kMaxInFlight = 200;

// One message in the dispatcher's hands; gives its place back when the last copy goes.
struct Slot {
  std::function<void()> release;
  ~Slot() { release(); }
};

}  // namespace

std::string_view toString(messageType kind) {
  switch (kind) {
    case messageType::runtime: return "w";
    case messageType::binding: return "b";
    case messageType::notify: return "n";
    case messageType::callback: return "c";
  }
  return "";
}

session::session(std::shared_ptr<Connection> conn, std::vector<std::string> bindingCache,
                 interfaces::IPCManager* ipc, interfaces::EventManager* eventManager, Owner owner,
                 SessionLimits limits)
    : binding_cache_(std::move(bindingCache)),
      conn_(std::move(conn)),
      event_manager_(eventManager),
      log_(logger::NewCustomLogger("BridgeSession")),
      ipc_(ipc),
      limits_(limits),
      owner_(std::move(owner)) {
  // Queued before the session is in the bridge's table, so that no event can overtake them.
  write_chan_.Push(std::string(toString(messageType::runtime)) + std::string(assets::RuntimeJS()),
                   Outbox::Kind::answer);
  for (const auto& name : binding_cache_) {
    write_chan_.Push(std::string(toString(messageType::binding)) + name, Outbox::Kind::answer);
  }
}

std::shared_ptr<session> session::newSession(std::shared_ptr<Connection> conn,
                                             std::vector<std::string> bindingCache,
                                             interfaces::IPCManager* ipc,
                                             interfaces::EventManager* eventManager, Owner owner,
                                             SessionLimits limits) {
  return std::shared_ptr<session>(new session(std::move(conn), std::move(bindingCache), ipc,
                                              eventManager, std::move(owner), limits));
}

void session::start(bool first) {
  log_->Info("Connected to frontend.");
  // Before the writer exists, which may end the connection and read its last frames itself. The
  // admission runs on the reader, inside Read, which holds nothing then.
  if (conn_) {
    conn_->SetAdmission([weak = weak_from_this()](std::size_t bytes) {
      auto self = weak.lock();
      return self && self->waitForRoom(bytes);
    });
  }
  owner_.spawn([self = shared_from_this()] { self->writePump(); });

  // The runtime script and the bindings are already queued (see the constructor).
  event_manager_->Emit("quorin:bridge:session:started", List{Value(Identifier())});
  if (first) event_manager_->Emit("quorin:ready");

  std::shared_ptr<void> reading = owner_.hold();
  readMessage(reading);
}

// One page message, then the reading goes on in a task of its own. Both that task and a call the
// message started stay with this thread, which runs the call first and then reads on, as a
// thread per connection would: no other thread is woken for a message. Should the call take
// long, the pool hands the reading to another thread.
void session::readMessage(std::shared_ptr<void>& reading) {
  if (!waitForRoom()) {
    end();
    return;
  }
  ReadResult read = conn_->Read();
  if (read.kind != ReadResult::Kind::Message) {
    if (read.kind == ReadResult::Kind::Failed) {
      log_->Debugf("Session %s - read ended: %s", Identifier().c_str(),
                   read.error.message().c_str());
    }
    end();
    return;
  }
  // Quoting a message costs more than the rest of its way in; only when the line is written.
  if (log_->DebugEnabled()) log_->Debugf("Got message: %s\n", logger::QuoteText(read.text).c_str());
  auto slot = takeSlot(HeldCost(read.text.size()));
  KeepTasksHere keep;
  // The dispatcher may keep a callback long after the session has gone (a slow bound function);
  // it must not keep the session, and with it the connection, alive.
  ipc_->Dispatch(read.text,
                 [weak = weak_from_this(), slot = std::move(slot)](std::string data) -> Error {
                   if (auto self = weak.lock()) return self->Callback(std::move(data));
                   return {};
                 });
  // The dispatcher has what it needs of the text (the call's fields): not held while the reading
  // goes on.
  std::string().swap(read.text);
  if (done()) {
    end();
    return;
  }
  Go([self = shared_from_this(), reading = std::move(reading)]() mutable {
    self->readMessage(reading);
    self.reset();  // the session goes before the count can reach zero
    reading.reset();
  });
}

void session::end() {
  closed();
  Shutdown();
}

bool session::waitForRoom(std::size_t bytes) {
  std::unique_lock lock(flight_mu_);
  // This read has already been let past the budget (before its size was known).
  if (pass_given_) return !done();
  const auto room = [&] {
    if (in_flight_ >= kMaxInFlight) return false;
    const std::size_t held = in_bytes_ + write_chan_.bytes();
    if (bytes == 0) return held < limits_.budget;
    return held == 0 || held + HeldCost(bytes) <= limits_.budget;
  };
  reader_waiting_ = true;
  if (!done() && !room()) {
    if (log_->DebugEnabled()) {
      log_->Debugf("Session %s holds its budget of %zu bytes: reading paused", Identifier().c_str(),
                   limits_.budget);
    }
    // Calls that go on running with nothing left to send may be waiting for a message behind
    // this one: after a while it is read over the budget, so that neither waits for ever. What
    // is read that way holds one budget more at most (or one message), so a page whose calls
    // never return cannot go on past it.
    while (!flight_free_.wait_for(lock, limits_.runningCalls, [&] { return done() || room(); })) {
      if (in_flight_ < kMaxInFlight && write_chan_.bytes() == 0 && past_bytes_ < limits_.budget) {
        pass_given_ = true;
        log_->Warnf(
            "Session %s: calls holding its budget of %zu bytes have run for %lld ms; reading "
            "on past the budget",
            Identifier().c_str(), limits_.budget,
            static_cast<long long>(limits_.runningCalls.count()));
        break;
      }
    }
  }
  reader_waiting_ = false;
  return !done();
}

std::shared_ptr<void> session::takeSlot(std::size_t bytes) {
  bool past = false;
  {
    std::lock_guard lock(flight_mu_);
    ++in_flight_;
    in_bytes_ += bytes;
    past = std::exchange(pass_given_, false);
    if (past) past_bytes_ += bytes;
  }
  // The dispatcher may drop the callback after the session is gone.
  return std::make_shared<Slot>([weak = weak_from_this(), bytes, past] {
    if (auto self = weak.lock()) {
      {
        std::lock_guard lock(self->flight_mu_);
        --self->in_flight_;
        self->in_bytes_ -= bytes;
        if (past) self->past_bytes_ -= bytes;
      }
      self->flight_free_.notify_one();
    }
  });
}

void session::closed() {
  if (closed_.exchange(true)) return;
  log_->Infof("Connection dropped [%s].", Identifier().c_str());
  event_manager_->Emit("quorin:bridge:session:closed", List{Value(Identifier())});
  owner_.ended(shared_from_this());
}

void session::evalJS(std::string_view text, messageType kind) {
  std::string message(toString(kind));
  message.append(text);
  sendMessage(std::move(message),
              kind == messageType::notify ? Outbox::Kind::event : Outbox::Kind::answer);
}

void session::sendMessage(std::string text, Outbox::Kind kind) {
  if (done()) return;
  // One event always fits, however large: only events that wait can pass the budget.
  const std::size_t waiting = kind == Outbox::Kind::event ? write_chan_.event_bytes() : 0;
  if (waiting > 0 && waiting + Outbox::Cost(text) > limits_.budget) {
    closeWith(kClosePolicy, "events waiting for the page passed the session's budget",
              "events waiting for the page would pass its budget of " +
                  std::to_string(limits_.budget) + " bytes");
    return;
  }
  // With the writer idle and nothing queued, send it from here: handing it to the writer would
  // cost a task switch on every call result. The connection never waits in TryWrite; whatever
  // the socket does not take at once is left to the writer.
  if (conn_ && write_chan_.Claim()) {
    const std::size_t cost = Outbox::Cost(text);  // the connection may take the text itself
    auto sent = conn_->TryWrite(text, limits_.stall);
    if (sent.error) {
      writeFailed(sent.error);
      write_chan_.Release(std::nullopt, kind, 0);
      return;
    }
    if (sent.taken) {
      write_chan_.Release(std::nullopt, kind, sent.needs_flush ? cost : 0);
    } else {
      write_chan_.Release(std::move(text), kind, 0);
    }
    return;
  }
  write_chan_.Push(std::move(text), kind);  // false once the session has ended: dropped
}

Error session::Callback(std::string data) {
  // The dispatcher's text has room for the letter: no second buffer of an answer of megabytes.
  data.insert(0, toString(messageType::callback));
  sendMessage(std::move(data), Outbox::Kind::answer);
  return {};
}

void session::Shutdown() {
  if (shutdown_.exchange(true)) return;
  done_ = true;
  write_chan_.Close();
  wakeReader();
  log_->Debugf("session %s exit", Identifier().c_str());
}

void session::closeWith(std::uint16_t code, const std::string& reason, const std::string& logLine) {
  {
    std::lock_guard lock(close_mu_);
    if (done()) return;  // ended already, or closed for another reason first
    close_code_ = code;
    close_reason_ = reason;
    done_ = true;
  }
  log_->Warnf("Closing session %s: %s", Identifier().c_str(), logLine.c_str());
  write_chan_.Close();
  wakeReader();
}

void session::writeFailed(const Error& err) {
  log_->Debug(err.message());
  // Nobody will take messages any more: release waiting senders and drop later ones.
  done_ = true;
  write_chan_.Close();
  wakeReader();
}

void session::wakeReader() {
  { std::lock_guard lock(flight_mu_); }  // a reader between its check and its wait sees the change
  flight_free_.notify_all();
}


std::string session::Identifier() const { return conn_ ? conn_->RemoteAddress() : std::string(); }

void session::writePump() {
  log_->Debugf("Session %s - writePump start", Identifier().c_str());
  // Everything queued since the last wake-up goes out in one write.
  while (auto batch = write_chan_.NextBatch()) {
    if (auto err = conn_->WriteBatch(*batch, limits_.stall)) {
      if (err.message() != kStalledWrite) {
        writeFailed(err);  // the connection is gone: no close frame
        return;
      }
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits_.stall).count();
      closeWith(kClosePolicy, "the page stopped reading",
                "the page has taken nothing for " + std::to_string(seconds) + " s");
      break;
    }
    write_chan_.Written();
    // The session holds less: a waiting reader may go on. A reader that is about to check sees
    // the new charge, or is seen here (both flags are sequentially consistent).
    if (reader_waiting_) wakeReader();
  }
  // Ended: tell the page, so that its socket closes rather than hangs.
  std::uint16_t code;
  std::string reason;
  {
    std::lock_guard lock(close_mu_);
    code = close_code_;
    reason = close_reason_;
  }
  conn_->Close(kCloseDeadline, code, reason);
}

}  // namespace quorin::renderer::bridge
