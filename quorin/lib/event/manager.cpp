#include "quorin/lib/event/manager.h"

#include "quorin/lib/core/task.h"
#include "quorin/lib/logger/guard.h"

namespace quorin::event {

Manager::Manager(std::shared_ptr<logger::CustomLogger> log) : log_(std::move(log)) {}

Manager::~Manager() {
  // Shutdown clears started_, so destroying a manager that was already shut down, or was not
  // started, sends no stop signal.
  if (started_) Shutdown();
}

std::unique_ptr<Manager> NewManager(std::shared_ptr<logger::CustomLogger> log) {
  return std::make_unique<Manager>(std::move(log));
}

std::unique_ptr<Manager> NewManager() { return NewManager(logger::NewCustomLogger("Events")); }

void Manager::Emit(const std::string& name, List data) {
  auto event = std::make_shared<messages::EventData>();
  event->Name = name;
  event->Data = std::move(data);
  incoming_events_.Push({std::move(event), AnswerFence::Ticket()});
}

void Manager::PushEvent(std::shared_ptr<messages::EventData> event) {
  if (event) incoming_events_.Push({std::move(event), nullptr});
}

Error Manager::addEventListener(const std::string& name, interfaces::EventCallback callback,
                                std::size_t count) {
  if (!callback) return Error("nil callback bassed to addEventListener");
  auto record = std::make_shared<eventListener>(eventListener{std::move(callback), count, false});
  std::lock_guard lock(mu_);
  listeners_[name].push_back(std::move(record));
  return {};
}

void Manager::On(const std::string& name, interfaces::EventCallback callback) {
  if (auto err = addEventListener(name, std::move(callback), 0)) log_->Error(err.message());
}

void Manager::OnMultiple(const std::string& name, interfaces::EventCallback callback,
                         std::size_t count) {
  if (auto err = addEventListener(name, std::move(callback), count)) log_->Error(err.message());
}

void Manager::Once(const std::string& name, interfaces::EventCallback callback) {
  if (auto err = addEventListener(name, std::move(callback), 1)) log_->Error(err.message());
}

void Manager::Start(interfaces::Renderer* renderer) {
  log_->Info("Starting");
  renderer_ = renderer;
  running_ = true;
  started_ = true;
  // Counted before the task exists; otherwise a quick Shutdown could find the count at zero and
  // return while the worker is still to run.
  wg_->Add(1);
  Go([this, wg = wg_] {
    worker();
    wg->Done();
  });
}

void Manager::worker() {
  log_->Info("Listening");
  while (running_) {
    auto queued = incoming_events_.Next();
    if (!queued) {
      running_ = false;
      continue;
    }
    deliver(queued->event, std::move(queued->answerTicket));
  }
}

void Manager::deliver(const std::shared_ptr<messages::EventData>& event,
                      std::shared_ptr<void> answerTicket) {
  log_->DebugFields("Got Event", {{"name", event->Name}, {"data", event->Data}});
  if (renderer_ != nullptr) {
    if (auto err = renderer_->NotifyEvent(event.get())) log_->Error(err.message());
  }
  answerTicket.reset();  // the call that emitted it may answer now
  // The listeners' arguments: the data list's elements. Every path into the hub stores a list or
  // nothing; any other value is passed on as the one argument rather than dropped.
  std::shared_ptr<const List> args;
  if (event->Data.is_list()) {
    args = std::shared_ptr<const List>(event, &event->Data.as_list());
  } else if (event->Data.is_null()) {
    args = std::make_shared<const List>();
  } else {
    args = std::make_shared<const List>(List{event->Data});
  }
  std::lock_guard lock(mu_);
  const auto entry = listeners_.find(event->Name);  // never creates an entry
  if (entry == listeners_.end()) return;
  for (const auto& listener : entry->second) {
    if (!listener->expired) {
      Go([callback = listener->callback, args, event, log = log_] {
        try {
          callback(*args);
        } catch (...) {
          logger::ReportThrow(log.get(), "listener of event '" + event->Name + "'");
        }
      });
    }
    if (listener->counter > 0 && --listener->counter == 0) listener->expired = true;
  }
}

void Manager::Shutdown() {
  log_->Debug("Shutting Down");
  incoming_events_.PushStop();
  log_->Debug("Waiting for main loop to exit");
  wg_->Wait();
  started_ = false;
}

std::optional<std::vector<eventListener>> Manager::listenersFor(const std::string& name) const {
  std::lock_guard lock(mu_);
  const auto entry = listeners_.find(name);
  if (entry == listeners_.end()) return std::nullopt;
  std::vector<eventListener> copies;
  // Copied under the lock, so the caller can read the records while the worker goes on changing
  // the originals.
  for (const auto& listener : entry->second) copies.push_back(*listener);
  return copies;
}

}  // namespace quorin::event
