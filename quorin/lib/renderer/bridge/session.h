#pragma once
// session: one page connected to the bridge. A reader task (start) passes the page's messages to
// the dispatcher; a writer task (writePump) writes what is queued in writeChan, in the order it was
// queued. A sender that finds writeChan empty and the writer idle writes its message itself (see
// Outbox), so a call result reaches the page without waking the writer.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/lib/core/error.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/logger/custom.h"
#include "quorin/lib/renderer/bridge/connection.h"
#include "quorin/lib/renderer/bridge/outbox.h"

namespace quorin::renderer::bridge {

// What a server-to-page message carries; its letter comes first in the message.
enum class messageType { runtime, binding, notify, callback };

// "w", "b", "n", "c".
std::string_view toString(messageType kind);

class session : public std::enable_shared_from_this<session> {
 public:
  // What the session needs from the bridge.
  struct Owner {
    // Runs a task of the session (the first reader, the writer) and keeps count of it.
    std::function<void(std::function<void()>)> spawn;
    // Counts the reading as one task of the session until the last copy of what it returns goes.
    // Each message is read by a task of its own: counting each of them would make every session's
    // every message touch one counter.
    std::function<std::shared_ptr<void>()> hold;
    // The session has ended: take it out of the table.
    std::function<void(const std::shared_ptr<session>&)> ended;
  };

  // Queues "w" + the runtime script and "b" + each binding name, in order.
  static std::shared_ptr<session> newSession(std::shared_ptr<Connection> conn,
                                             std::vector<std::string> bindingCache,
                                             interfaces::IPCManager* ipc,
                                             interfaces::EventManager* eventManager, Owner owner);

  // The first reader task: starts the writer, which sends the runtime script and the bindings
  // (queued when the session was created), announces the session (and "quorin:ready" when
  // `first`), then reads until the connection ends, one task per message.
  void start(bool first);

  // Queues the letter of `kind` followed by `text`.
  void evalJS(std::string_view text, messageType kind);

  // Queues `text` unless the session is done (then it is dropped). Waits while writeChan is full,
  // but never once the writer has ended. With writeChan empty and the writer idle, sends it at
  // once instead, never waiting on the socket. Any thread.
  void sendMessage(std::string text);

  // Handed to the dispatcher with every message: queues "c" + data.
  Error Callback(const std::string& data);

  // Stops the writer, which then sends a close frame. Never waits; idempotent. Any thread.
  void Shutdown();

  // The peer's address, "host:port"; empty without a connection.
  std::string Identifier() const;

  bool done() const { return done_.load(); }

 private:
  session(std::shared_ptr<Connection> conn, std::vector<std::string> bindingCache,
          interfaces::IPCManager* ipc, interfaces::EventManager* eventManager, Owner owner);

  void writePump();
  // A write has failed: the session is done, senders are released.
  void writeFailed(const Error& err);
  // Hands `reading` on to the task that reads the next message, or leaves it when the reading ends.
  void readMessage(std::shared_ptr<void>& reading);
  void end();  // the reading has ended
  // Once per session, whichever way it ends.
  void closed();

  std::vector<std::string> bindingCache_;
  std::shared_ptr<Connection> conn_;
  interfaces::EventManager* eventManager_;
  std::shared_ptr<logger::CustomLogger> log_;
  interfaces::IPCManager* ipc_;
  Outbox writeChan_;
  std::atomic<bool> done_{false};
  std::atomic<bool> shutdown_{false};
  std::atomic<bool> closed_{false};
  Owner owner_;

  // Page messages handed to the dispatcher and not yet done with (their callback still held).
  // The reader waits while kMaxInFlight are, so that a page sending faster than it reads is held
  // back by the socket instead of starting a call task for every message it sends.
  std::shared_ptr<void> acquireSlot();  // null once the session is done
  void releaseReader();
  std::mutex flightMu_;
  std::condition_variable flightFree_;
  std::size_t inFlight_ = 0;
};

}  // namespace quorin::renderer::bridge
