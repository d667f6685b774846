#include "quorin/lib/ipc/manager.h"

#include "quorin/lib/core/task.h"

namespace quorin::ipc {
namespace {

// How many runs of messages one turn takes on before it ends anyway.
constexpr int kRunsPerTurn = 4;

}  // namespace

Manager::Manager(std::shared_ptr<logger::CustomLogger> log) : log_(std::move(log)) {}

Manager::~Manager() {
  if (started_) Shutdown();
}

std::unique_ptr<Manager> NewManager(std::shared_ptr<logger::CustomLogger> log) {
  return std::make_unique<Manager>(std::move(log));
}

std::unique_ptr<Manager> NewManager() { return NewManager(logger::NewCustomLogger("IPC")); }

void Manager::BindRenderer(interfaces::Renderer* renderer) { renderer_.store(renderer); }

Responder Manager::SendResponse(interfaces::CallbackFunc callback) const {
  return [callback = std::move(callback), log = log_](ipcResponse response) -> Error {
    if (!callback) return Error("no callback to send the response to");
    auto text = std::move(response).Serialise();
    if (!text) {
      // The page still hears of it: the call is rejected with the encoder's text, rather than
      // left pending for ever. An error response holds only texts, which always encode.
      const Error& failure = text.error();
      log->ErrorFields("Could not send the result of a call",
                       {{"callbackid", response.CallbackID}, {"error", failure.message()}});
      if (auto rejected = newErrorResponse(response.CallbackID, failure.message()).Serialise()) {
        callback(std::move(*rejected));
      }
      return failure;
    }
    return callback(std::move(*text));
  };
}

void Manager::Dispatch(const std::string& message, interfaces::CallbackFunc callback) {
  std::shared_ptr<ipcMessage> refused;
  auto parsed = newIPCMessage(message, SendResponse(std::move(callback)), &refused);
  if (!parsed) {
    log_->ErrorFields("Could not understand incoming message! ",
                      {{"message", message}, {"error", parsed.error()}});
    // A call the page can be told about: its promise is rejected with the reason rather than
    // left pending. Without a readable identifier or type there is no one to tell.
    if (refused && refused->Type == "call" && refused->hasCallbackID()) {
      (void)refused->ReturnError(parsed.error().message());
    }
    return;
  }
  auto& ipc = *parsed;
  // The payload may be megabytes: copied into a line only when the line is written.
  if (log_->DebugEnabled()) {
    ipc->ID = ++next_id_;
    log_->DebugFields("Message received", {{"type", ipc->Type}, {"payload", ipc->PayloadValue()}});
  }
  // Processing a call only starts its task, and calls keep no order among themselves: one needs
  // a place in line only behind messages not yet processed. With none left, it starts from here,
  // so that connections calling at once do not queue for the turn behind each other.
  if (std::holds_alternative<std::shared_ptr<messages::CallData>>(ipc->Payload) &&
      message_queue_.AllProcessed()) {
    const bool brief = runsBriefly(*ipc);
    if (auto call = processMessage(ipc, brief)) {
      if (brief) {
        call();
      } else {
        Go(std::move(call));
      }
    }
    return;
  }
  if (auto run = message_queue_.Deliver(std::move(ipc)); !run.empty()) processTurn(std::move(run));
}

void Manager::Start(interfaces::EventManager* events, interfaces::BindingManager* bindings) {
  event_manager_ = events;
  binding_manager_ = bindings;
  log_->Info("Starting");
  running_ = true;
  started_ = true;
  message_queue_.Open();
  wg_->Add(1);
  Go([this, wg = wg_] {
    worker();
    wg->Done();
  });
}

void Manager::worker() {
  while (running_) {
    auto run = message_queue_.Next();
    if (!run) {
      running_ = false;
      continue;
    }
    processTurn(std::move(*run));
  }
  log_->Debug("Stopping");
}

void Manager::processTurn(std::vector<std::shared_ptr<ipcMessage>> run) {
  std::vector<std::function<void()>> calls;
  std::vector<std::function<void()>> briefCalls;
  // Messages queued meanwhile are taken on, a few runs at most: the calls of the first run wait
  // for the turn to end.
  for (int runs = 1; !run.empty(); ++runs) {
    for (const auto& message : run) {
      const bool brief = runsBriefly(*message);
      if (auto call = processMessage(message, brief)) {
        (brief ? briefCalls : calls).push_back(std::move(call));
      }
    }
    if (runs == kRunsPerTurn) {
      message_queue_.Finish();
      break;
    }
    run = message_queue_.FinishOrContinue();
  }
  // Starting a task may wake a thread, a system call: not while holding up the next turn. The
  // brief calls run here once the others have started.
  for (auto& call : calls) Go(std::move(call));
  for (auto& call : briefCalls) call();
}

bool Manager::runsBriefly(const ipcMessage& message) const {
  const auto* call = std::get_if<std::shared_ptr<messages::CallData>>(&message.Payload);
  return call != nullptr && binding_manager_ != nullptr &&
         binding_manager_->RunsBriefly((*call)->BindingName);
}

std::function<void()> Manager::processMessage(const std::shared_ptr<ipcMessage>& message,
                                              bool brief) {
  std::function<void()> start;
  if (log_->DebugEnabled()) log_->DebugFields("Processing message", {{"1D", message->ID}});
  if (auto log = std::get_if<std::shared_ptr<messages::LogData>>(&message->Payload)) {
    writePageLog(**log);
  } else if (auto call = std::get_if<std::shared_ptr<messages::CallData>>(&message->Payload)) {
    if (log_->DebugEnabled()) {
      log_->DebugFields(
          "Processing call",
          {{"1D", message->ID}, {"bindingName", (*call)->BindingName}, {"data", (*call)->Data}});
    }
    start = [log = log_, bindings = binding_manager_, message, brief] {
      runCall(log, bindings, message, brief);
    };
  } else if (auto event = std::get_if<std::shared_ptr<messages::EventData>>(&message->Payload)) {
    if (log_->DebugEnabled()) {
      log_->DebugFields("Processing event", {{"name", (*event)->Name}, {"data", (*event)->Data}});
    }
    event_manager_->PushEvent(*event);
    if (log_->DebugEnabled()) {
      log_->DebugFields("Finished processing event", {{"name", (*event)->Name}});
    }
  }
  if (log_->DebugEnabled()) log_->DebugFields("Finished processing message", {{"1D", message->ID}});
  return start;
}

void Manager::Shutdown() {
  log_->Debug("Shutdown called");
  message_queue_.Stop();
  log_->Debug("Waiting of main loop shutdown");
  wg_->Wait();
  started_ = false;
}

}  // namespace quorin::ipc
