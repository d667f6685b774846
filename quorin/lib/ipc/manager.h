#pragma once
// The dispatcher: receives every message text the page sends, parses it and processes the
// messages one at a time and in order (see Inbox): on the delivering thread once it has the
// turn, or on the worker for those queued (at most 100) while it was not yet running. Calls run
// on tasks of their own and answer through the callback that came with their message; a call
// with no message before it left to process starts from the delivering thread without a turn.
// Events go to the event hub; log messages go to the log without prefix.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorin/lib/core/wait_group.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/ipc/inbox.h"
#include "quorin/lib/ipc/message.h"
#include "quorin/lib/ipc/response.h"
#include "quorin/lib/logger/custom.h"

namespace quorin::ipc {

class Manager : public interfaces::IPCManager {
 public:
  explicit Manager(std::shared_ptr<logger::CustomLogger> log);
  // Stops the worker if it is still running.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Any thread.
  void BindRenderer(interfaces::Renderer* renderer) override;
  // The delivering thread; waits while 100 messages are queued. Rejected messages are logged and
  // dropped; a refused call whose type and callback ID could be read is answered with the reason
  // as its error, so that its promise settles.
  void Dispatch(const std::string& message, interfaces::CallbackFunc callback) override;
  // Waits until the worker has stopped; it stops between messages. Must follow Start.
  void Shutdown() override;
  void Start(interfaces::EventManager* events, interfaces::BindingManager* bindings) override;

  // The responder for one message: serialises the response and hands the text to `callback`. A
  // response without JSON form (NaN, an opaque value) is logged and replaced by an error response
  // with the encoder's text ("json: unsupported value: NaN"); the responder returns that error.
  Responder SendResponse(interfaces::CallbackFunc callback) const;

  interfaces::Renderer* renderer() const { return renderer_.load(); }

 private:
  void worker();
  // One turn: processes the run in order, ends the turn, then starts the calls.
  void processTurn(std::vector<std::shared_ptr<ipcMessage>> run);
  // Logs and hands on the message; a call comes back as the task to start once the turn is over
  // (which of the calls starts first is not for the turn to keep).
  // `brief`: a call marked brief, run where the message arrived.
  std::function<void()> processMessage(const std::shared_ptr<ipcMessage>& message, bool brief);
  // Whether the message is a call of a callable the application marked brief: it then runs on
  // the thread that processes it rather than on a task of its own.
  bool runsBriefly(const ipcMessage& message) const;

  std::atomic<interfaces::Renderer*> renderer_{nullptr};
  // Parsed messages, at most 100 waiting; processed in order by the worker, or by the delivering
  // thread itself when nothing else is waiting or being processed.
  Inbox<std::shared_ptr<ipcMessage>> message_queue_{100};
  std::shared_ptr<logger::CustomLogger> log_;
  interfaces::EventManager* event_manager_ = nullptr;
  interfaces::BindingManager* binding_manager_ = nullptr;
  bool running_ = false;  // written by Start before the worker exists, then by the worker only
  bool started_ = false;  // Start was called and Shutdown not yet
  // Shared with the worker, which signals it as its very last act and may still be inside that
  // call when the owner, released by Wait, is destroyed.
  std::shared_ptr<WaitGroup> wg_ = std::make_shared<WaitGroup>();
  // Numbers messages for the debug lines only: counted only while they are written, since every
  // connection's messages would contend for it.
  std::atomic<std::uint64_t> next_id_{0};
};

std::unique_ptr<Manager> NewManager(std::shared_ptr<logger::CustomLogger> log);
// With its own logger, prefix "[IPC] ".
std::unique_ptr<Manager> NewManager();

// A call task: asks the registry, logs the outcome and answers the page. Its task holds what it
// needs, so it may outlive the dispatcher; taken by reference, since the logger is shared by every
// call at once and each copy would bounce its count between the CPUs running them.
// `brief`: run where the message arrived (a call marked brief), which must not wait for the hub.
void runCall(const std::shared_ptr<logger::CustomLogger>& log, interfaces::BindingManager* bindings,
             const std::shared_ptr<ipcMessage>& message, bool brief = false);

// Writes a page log message at its level, without prefix; an unknown level is reported instead.
// "fatal" ends the process.
void writePageLog(const messages::LogData& data);

}  // namespace quorin::ipc
