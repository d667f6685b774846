// Call messages: the payload {bindingName, data} and the task that runs one call.
#include "quorin/lib/core/answer_fence.h"
#include "quorin/lib/core/task.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/ipc/manager.h"
#include "quorin/lib/ipc/message.h"

namespace quorin::ipc {

Error processCallData(ipcMessage& message) {
  auto payload = internal::PayloadObject(message);
  if (!payload) return payload.error();
  auto name = internal::TextMember(**payload, "bindingName");
  if (!name) return name.error();
  if (!*name) return Error("bindingName not given in call");
  auto data = internal::TextMember(**payload, "data");
  if (!data) return data.error();
  auto call = std::make_shared<messages::CallData>();
  call->BindingName = std::move(**name);
  call->Data = std::move(*data).value_or("");  // the arguments may be megabytes
  message.Payload = std::move(call);
  return {};
}

void runCall(const std::shared_ptr<logger::CustomLogger>& log, interfaces::BindingManager* bindings,
             const std::shared_ptr<ipcMessage>& message, bool brief) {
  // The registry takes the argument text, which it lets go of once it is decoded: nothing reads
  // the message's record after the call has started.
  auto& call = *std::get<std::shared_ptr<messages::CallData>>(message->Payload);
  AnswerFence fence;  // events the call emits on this task go to the page before its answer
  interfaces::CallResult outcome = bindings->ProcessCall(std::move(call));
  auto answer = [log, message, outcome = std::move(outcome)]() mutable {
    // The result may be megabytes: copied into a line only when the line is written.
    if (log->DebugEnabled()) {
      log->DebugFields("processed call", {{"result", outcome.result.value_or(Value())},
                                          {"err", outcome.error ? Value(outcome.error) : Value()}});
    }
    // Neither can be reported anywhere: without a callback ID the page is not waiting for an
    // answer, and a failed delivery is the renderer's to log.
    if (outcome.error) {
      (void)message->ReturnError(outcome.error.message());
    } else {
      (void)message->ReturnSuccess(std::move(outcome.result));
    }
    if (log->DebugEnabled()) log->DebugFields("Finished processing call", {{"1D", message->ID}});
  };
  std::shared_ptr<WaitGroup> tickets = fence.Tickets();
  if (!tickets) return answer();
  if (!brief) {
    tickets->Wait();
    return answer();
  }
  // A brief call runs where the page's messages arrive, the window's main thread among them,
  // which must never wait for the event hub (the hub may be waiting for it): the wait for its
  // events, and the answer after them, go to a task.
  Go([tickets = std::move(tickets), answer = std::move(answer)]() mutable {
    tickets->Wait();
    answer();
  });
}

}  // namespace quorin::ipc
