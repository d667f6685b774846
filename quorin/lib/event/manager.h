#pragma once
// The event hub: the process-wide publish/subscribe point for named events. One worker takes the
// events from one queue (at most 100 waiting), in order, and for each first tells the renderer
// (which forwards it to the page) and then starts every live listener of that name on a task of
// its own. Subscriptions and emissions may come from any task, before or after Start. A listener
// that throws is logged ("listener of event 'name' threw: ...") and ends nothing. An event emitted
// inside a bound call, on its task, holds that call's answer until the renderer has it
// (answer_fence.h).

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "quorin/lib/core/answer_fence.h"
#include "quorin/lib/core/error.h"
#include "quorin/lib/core/wait_group.h"
#include "quorin/lib/core/work_queue.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/logger/custom.h"

namespace quorin::event {

// One subscription. Expired records stay in the table and are skipped.
struct eventListener {
  interfaces::EventCallback callback;
  std::size_t counter = 0;  // deliveries left; 0 means unlimited
  bool expired = false;     // the last allowed delivery has been made
};

class Manager : public interfaces::EventManager {
 public:
  explicit Manager(std::shared_ptr<logger::CustomLogger> log);
  // Stops the worker if it is still running.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Any task; wait while 100 events are queued.
  void Emit(const std::string& name, List data = {}) override;
  void PushEvent(std::shared_ptr<messages::EventData> event) override;

  // Any task. A missing callback is logged at error level and subscribes nothing.
  void On(const std::string& name, interfaces::EventCallback callback) override;
  void OnMultiple(const std::string& name, interfaces::EventCallback callback,
                  std::size_t count) override;
  void Once(const std::string& name, interfaces::EventCallback callback) override;
  // The common body of the three: "nil callback bassed to addEventListener" without a callback.
  Error addEventListener(const std::string& name, interfaces::EventCallback callback,
                         std::size_t count);

  // Waits until the worker has ended; events still queued then are never delivered.
  void Shutdown() override;
  void Start(interfaces::Renderer* renderer) override;

  // Copies of the records subscribed to `name`, nullopt when the name has no entry. For tests.
  std::optional<std::vector<eventListener>> listenersFor(const std::string& name) const;
  std::size_t queuedEvents() const { return incoming_events_.size(); }

 private:
  void worker();
  void deliver(const std::shared_ptr<messages::EventData>& event,
               std::shared_ptr<void> answerTicket);

  struct QueuedEvent {
    std::shared_ptr<messages::EventData> event;
    std::shared_ptr<void> answerTicket;  // let go of once the renderer has the event
  };
  // Item lane: events (100); stop lane: capacity 1, so Shutdown need not wait for a busy worker.
  WorkQueue<QueuedEvent> incoming_events_{100, 1};
  std::unordered_map<std::string, std::vector<std::shared_ptr<eventListener>>> listeners_;
  bool running_ = false;  // written by Start before the worker exists, then by the worker only
  bool started_ = false;  // Start was called and Shutdown not yet
  std::shared_ptr<logger::CustomLogger> log_;
  interfaces::Renderer* renderer_ = nullptr;
  // Shared with the worker, which signals it as its very last act and may still be inside that
  // call when the owner, released by Wait, is destroyed.
  std::shared_ptr<WaitGroup> wg_ = std::make_shared<WaitGroup>();
  mutable std::mutex mu_;  // guards listeners_ and the records in it
};

std::unique_ptr<Manager> NewManager(std::shared_ptr<logger::CustomLogger> log);
// With its own logger, prefix "[Events] ".
std::unique_ptr<Manager> NewManager();

}  // namespace quorin::event
