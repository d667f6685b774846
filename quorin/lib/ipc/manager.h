#pragma once
// The dispatcher: receives every message text the page sends, parses it, queues it (at most 100
// waiting) and has one worker take the messages in order. Calls run on tasks of their own and
// answer through the callback that came with their message; events go to the event hub; log
// messages go to the log without prefix.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "quorin/lib/core/wait_group.h"
#include "quorin/lib/core/work_queue.h"
#include "quorin/lib/interfaces/interfaces.h"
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
  // dropped without a response.
  void Dispatch(const std::string& message, interfaces::CallbackFunc callback) override;
  // Waits until the worker has stopped; it stops between messages. Must follow Start.
  void Shutdown() override;
  void Start(interfaces::EventManager* events, interfaces::BindingManager* bindings) override;

  // The responder for one message: serialises the response and hands the text to `callback`. A
  // response without JSON form is not sent; its error text goes to standard output instead.
  Responder SendResponse(interfaces::CallbackFunc callback) const;

  interfaces::Renderer* renderer() const { return renderer_.load(); }

 private:
  void worker();
  void processMessage(const std::shared_ptr<ipcMessage>& message);

  std::atomic<interfaces::Renderer*> renderer_{nullptr};
  // Item lane: parsed messages (100); stop lane: a hand-over (0), taken only between messages.
  WorkQueue<std::shared_ptr<ipcMessage>> messageQueue_{100, 0};
  std::shared_ptr<logger::CustomLogger> log_;
  interfaces::EventManager* eventManager_ = nullptr;
  interfaces::BindingManager* bindingManager_ = nullptr;
  bool running_ = false;  // written by Start before the worker exists, then by the worker only
  bool started_ = false;  // Start was called and Shutdown not yet
  // Shared with the worker, which signals it as its very last act and may still be inside that
  // call when the owner, released by Wait, is destroyed.
  std::shared_ptr<WaitGroup> wg_ = std::make_shared<WaitGroup>();
  std::atomic<std::uint64_t> nextID_{0};
};

std::unique_ptr<Manager> NewManager(std::shared_ptr<logger::CustomLogger> log);
// With its own logger, prefix "[IPC] ".
std::unique_ptr<Manager> NewManager();

// A call task: asks the registry, logs the outcome and answers the page. Holds what it needs by
// value, so it may outlive the dispatcher.
void runCall(std::shared_ptr<logger::CustomLogger> log, interfaces::BindingManager* bindings,
             std::shared_ptr<ipcMessage> message);

// Writes a page log message at its level, without prefix; an unknown level is reported instead.
// "fatal" ends the process.
void writePageLog(const messages::LogData& data);

}  // namespace quorin::ipc
