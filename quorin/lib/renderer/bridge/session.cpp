#include "quorin/lib/renderer/bridge/session.h"

#include <chrono>

#include "quorin/assets/assets.h"
#include "quorin/lib/core/task.h"
#include "quorin/lib/logger/log.h"

namespace quorin::renderer::bridge {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kWriteQueueCapacity = 100;
constexpr auto kWriteDeadline = 1s;
constexpr std::size_t kMaxInFlight = 2 * kWriteQueueCapacity;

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
                 interfaces::IPCManager* ipc, interfaces::EventManager* eventManager, Owner owner)
    : bindingCache_(std::move(bindingCache)),
      conn_(std::move(conn)),
      eventManager_(eventManager),
      log_(logger::NewCustomLogger("BridgeSession")),
      ipc_(ipc),
      writeChan_(kWriteQueueCapacity),
      owner_(std::move(owner)) {
  // Queued before the session is in the bridge's table, so that no event can overtake them.
  writeChan_.Prime(std::string(toString(messageType::runtime)) + std::string(assets::RuntimeJS()));
  for (const auto& name : bindingCache_) {
    writeChan_.Prime(std::string(toString(messageType::binding)) + name);
  }
}

std::shared_ptr<session> session::newSession(std::shared_ptr<Connection> conn,
                                             std::vector<std::string> bindingCache,
                                             interfaces::IPCManager* ipc,
                                             interfaces::EventManager* eventManager, Owner owner) {
  return std::shared_ptr<session>(
      new session(std::move(conn), std::move(bindingCache), ipc, eventManager, std::move(owner)));
}

void session::start(bool first) {
  log_->Info("Connected to frontend.");
  owner_.spawn([self = shared_from_this()] { self->writePump(); });

  // The runtime script and the bindings are already queued (see the constructor).
  eventManager_->Emit("quorin:bridge:session:started", List{Value(Identifier())});
  if (first) eventManager_->Emit("quorin:ready");

  std::shared_ptr<void> reading = owner_.hold();
  readMessage(reading);
}

// One page message, then the reading goes on in a task of its own. Both that task and a call the
// message started stay with this thread, which runs the call first and then reads on, as a
// thread per connection would: no other thread is woken for a message. Should the call take
// long, the pool hands the reading to another thread.
void session::readMessage(std::shared_ptr<void>& reading) {
  ReadResult read = conn_->Read();
  if (read.kind != ReadResult::Kind::Message) {
    if (read.kind == ReadResult::Kind::Failed) {
      log_->Debugf("Session %s - read ended: %s", Identifier().c_str(), read.error.message().c_str());
    }
    end();
    return;
  }
  // Quoting a message costs more than the rest of its way in; only when the line is written.
  if (log_->DebugEnabled()) log_->Debugf("Got message: %s\n", logger::QuoteText(read.text).c_str());
  auto slot = acquireSlot();
  if (!slot) {
    end();
    return;
  }
  KeepTasksHere keep;
  // The dispatcher may keep a callback long after the session has gone (a slow bound function);
  // it must not keep the session, and with it the connection, alive.
  ipc_->Dispatch(read.text, [weak = weak_from_this(), slot = std::move(slot)](
                                const std::string& data) -> Error {
    if (auto self = weak.lock()) return self->Callback(data);
    return {};
  });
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

std::shared_ptr<void> session::acquireSlot() {
  std::unique_lock lock(flightMu_);
  flightFree_.wait(lock, [&] { return done() || inFlight_ < kMaxInFlight; });
  if (done()) return nullptr;
  ++inFlight_;
  // The dispatcher may drop the callback after the session is gone.
  return std::make_shared<Slot>([weak = weak_from_this()] {
    if (auto self = weak.lock()) {
      {
        std::lock_guard lock(self->flightMu_);
        --self->inFlight_;
      }
      self->flightFree_.notify_one();
    }
  });
}

void session::closed() {
  if (closed_.exchange(true)) return;
  log_->Infof("Connection dropped [%s].", Identifier().c_str());
  eventManager_->Emit("quorin:bridge:session:closed", List{Value(Identifier())});
  owner_.ended(shared_from_this());
}

void session::evalJS(std::string_view text, messageType kind) {
  std::string message(toString(kind));
  message.append(text);
  sendMessage(std::move(message));
}

void session::sendMessage(std::string text) {
  if (done()) return;
  // With the writer idle and nothing queued, send it from here: handing it to the writer would
  // cost a task switch on every call result. The connection never waits in TryWrite; whatever
  // the socket does not take at once is left to the writer.
  if (conn_ && writeChan_.Claim()) {
    auto sent = conn_->TryWrite(text, kWriteDeadline);
    if (sent.error) {
      writeFailed(sent.error);
      writeChan_.Release(std::nullopt, false);
      return;
    }
    if (sent.taken) {
      writeChan_.Release(std::nullopt, sent.needs_flush);
    } else {
      writeChan_.Release(std::move(text), false);
    }
    return;
  }
  writeChan_.Push(std::move(text));  // false once the session has ended: dropped
}

Error session::Callback(const std::string& data) {
  evalJS(data, messageType::callback);
  return {};
}

void session::Shutdown() {
  if (shutdown_.exchange(true)) return;
  done_ = true;
  writeChan_.Close();
  releaseReader();
  log_->Debugf("session %s exit", Identifier().c_str());
}

void session::writeFailed(const Error& err) {
  log_->Debug(err.message());
  // Nobody will take messages any more: release waiting senders and drop later ones.
  done_ = true;
  writeChan_.Close();
  releaseReader();
}

void session::releaseReader() {
  { std::lock_guard lock(flightMu_); }  // a reader between its check and its wait sees done
  flightFree_.notify_all();
}

std::string session::Identifier() const { return conn_ ? conn_->RemoteAddress() : std::string(); }

void session::writePump() {
  log_->Debugf("Session %s - writePump start", Identifier().c_str());
  // Everything queued since the last wake-up goes out in one write.
  while (auto batch = writeChan_.NextBatch()) {
    if (auto err = conn_->WriteBatch(*batch, kWriteDeadline)) {
      writeFailed(err);  // before the outbox frees space, so waiting senders see it closed
      return;
    }
    writeChan_.Written();
  }
  // Shut down: tell the page, so that its socket closes rather than hangs.
  conn_->Close(kWriteDeadline);
}

}  // namespace quorin::renderer::bridge
