#pragma once
// session: one page connected to the bridge. A reader task (start) passes the page's messages to
// the dispatcher; a writer task (writePump) writes what is queued in writeChan, in the order it was
// queued. A sender that finds writeChan empty and the writer idle writes its message itself (see
// Outbox), so a call result reaches the page without waking the writer.
//
// What the session holds is charged against its byte budget (SessionLimits), for the whole way of
// a call: a page message from when it has been read until the dispatcher is done with it (its
// answer handed over), at kHeldPerByte times its size, which is what the message, its decoded
// arguments, the result and the answer's text hold at their peak; then the answer, and every
// other message waiting in writeChan, until it is written to the socket. Decisions:
// - Senders never wait. A page is held back instead: the reader takes in a message only when the
//   session has room for its charge (the size is known from its frame header before its payload
//   is read) or holds nothing at all, so a message larger than the budget is still served, alone.
//   Small messages that arrive whole with earlier bytes are taken while the session holds less
//   than its budget. So a session holds at most its budget, or one message, plus the small
//   messages of the last read of the socket (64 KiB, charged 192 KiB), plus the answers of calls
//   in flight beyond their charge (a small call may have a large answer). Calls that run on
//   while nothing waits for the page may be waiting for the next message: after
//   SessionLimits::runningCalls it is read past the budget, up to one budget more (see
//   waitForRoom). Nothing the page asked for is dropped.
// - Events are sent whether the page asked or not; when those waiting for the page would pass the
//   budget, the session is closed with 1008 rather than grow without bound or hold up the hub.
// - A page that takes nothing for the stall deadline (a write stuck that long) is closed with
//   1008. Until then a page paused in its debugger keeps its connection and every answer.
// Each of the two closes writes one warning naming the session.

#include <atomic>
#include <condition_variable>
#include <cstdint>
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
#include "quorin/lib/renderer/bridge/limits.h"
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
                                             interfaces::EventManager* eventManager, Owner owner,
                                             SessionLimits limits = {});

  // The first reader task: starts the writer, which sends the runtime script and the bindings
  // (queued when the session was created), announces the session (and "quorin:ready" when
  // `first`), then reads until the connection ends, one task per message.
  void start(bool first);

  // Queues the letter of `kind` followed by `text`.
  void evalJS(std::string_view text, messageType kind);

  // Queues `text` unless the session is done (then it is dropped); never waits. With writeChan
  // empty and the writer idle, sends it at once instead, never waiting on the socket. An event
  // that would take the events waiting past the budget closes the session instead. Any thread.
  void sendMessage(std::string text, Outbox::Kind kind = Outbox::Kind::answer);

  // Handed to the dispatcher with every message: queues "c" + data, in data's own buffer.
  Error Callback(std::string data);

  // What a page message of `bytes` is charged while the dispatcher has it.
  static constexpr std::size_t kHeldPerByte = 3;
  static std::size_t HeldCost(std::size_t bytes) { return kHeldPerByte * bytes + 256; }

  // Stops the writer, which then sends a close frame. Never waits; idempotent. Any thread.
  void Shutdown();

  // The peer's address, "host:port"; empty without a connection.
  std::string Identifier() const;

  bool done() const { return done_.load(); }

 private:
  session(std::shared_ptr<Connection> conn, std::vector<std::string> bindingCache,
          interfaces::IPCManager* ipc, interfaces::EventManager* eventManager, Owner owner,
          SessionLimits limits);

  void writePump();
  // Ends the session for a broken limit: one warning, then the writer sends `code` and `reason`
  // in its close frame. Only the first call counts.
  void closeWith(std::uint16_t code, const std::string& reason, const std::string& logLine);
  // A write has failed: the session is done, senders are released.
  void writeFailed(const Error& err);
  // Hands `reading` on to the task that reads the next message, or leaves it when the reading ends.
  void readMessage(std::shared_ptr<void>& reading);
  void end();  // the reading has ended
  // Once per session, whichever way it ends.
  void closed();

  std::vector<std::string> binding_cache_;
  std::shared_ptr<Connection> conn_;
  interfaces::EventManager* event_manager_;
  std::shared_ptr<logger::CustomLogger> log_;
  interfaces::IPCManager* ipc_;
  const SessionLimits limits_;
  Outbox write_chan_;
  std::atomic<bool> done_{false};
  std::atomic<bool> shutdown_{false};
  std::atomic<bool> closed_{false};
  Owner owner_;

  std::mutex close_mu_;  // guards what the writer's close frame says
  std::uint16_t close_code_ = 1000;
  std::string close_reason_;

  // Page messages handed to the dispatcher and not yet done with (their callback still held).
  // The reader waits while kMaxInFlight are, or while the session holds its budget, so that a
  // page sending faster than it reads is held back by the socket instead of starting a call task
  // for every message it sends.
  // Waits until a message of `bytes` may be taken in (0: until the session holds less than its
  // budget); false once the session is done.
  bool waitForRoom(std::size_t bytes = 0);
  std::shared_ptr<void> takeSlot(std::size_t bytes);
  void wakeReader();  // after the charge fell or the session ended
  std::mutex flight_mu_;
  std::condition_variable flight_free_;
  std::size_t in_flight_ = 0;
  std::size_t in_bytes_ = 0;  // what the messages in flight cost
  // The reader has been let past the budget for the message it is reading (waitForRoom), and
  // what the messages let in that way and still in flight cost.
  bool pass_given_ = false;
  std::size_t past_bytes_ = 0;
  // Set by the reader, under flightMu_, before it checks whether it must wait for the charge to
  // fall: the writer wakes it only then.
  std::atomic<bool> reader_waiting_{false};
};

}  // namespace quorin::renderer::bridge
