#pragma once
// An event hub that records what is emitted and registered. By default it delivers nothing: a test
// fires listeners itself (Fire), or asks for the hub's own deliveries (`deliver`,
// `run_listeners`). Any thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "quorin/lib/core/task.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/testing/journal.h"
#include "quorin/testing/wait.h"

namespace quorin::testing {

class FakeEventManager : public interfaces::EventManager {
 public:
  struct Emitted {
    std::string name;
    List data;
    friend bool operator==(const Emitted&, const Emitted&) = default;
  };
  struct Listener {
    interfaces::EventCallback callback;
    std::size_t count;  // 0: every event
  };

  FakeEventManager() = default;
  // Also writes "events.Start" and "events.Shutdown" into `journal`.
  explicit FakeEventManager(Journal* journal) : journal_(journal) {}
  // A waiter woken by Emit may end the test while the emitter is still leaving Emit: the fake
  // goes only once that Emit is done with it.
  ~FakeEventManager() override { std::lock_guard order(order_); }

  // Set before the hub is used.
  // Emit hands each event to the renderer given to Start, one at a time in emission order, as the
  // hub's worker does. An event without data carries null.
  bool deliver = false;
  // Emit starts every listener of the name on a task of its own.
  bool run_listeners = false;
  // Runs first in Emit, before it records: lets a test act while the emitter is inside Emit.
  std::function<void(const std::string& name)> on_emit;

  void Emit(const std::string& name, List data = {}) override {
    if (on_emit) on_emit(name);
    messages::EventData event{name, data.empty() ? Value() : Value(data)};
    std::vector<interfaces::EventCallback> listeners;
    std::lock_guard order(order_);  // recorded and delivered together, one event at a time
    interfaces::Renderer* renderer = nullptr;
    {
      std::lock_guard lock(mu_);
      emitted_.push_back({name, data});
      if (run_listeners) listeners = CallbacksLocked(name);
      renderer = renderer_;
      // Under the lock: a waiter that wakes may end the test and destroy this fake at once.
      changed_.notify_all();
    }
    if (deliver && renderer != nullptr) renderer->NotifyEvent(&event);
    for (auto& listener : listeners) Go([listener, data] { listener(data); });
  }
  void On(const std::string& name, interfaces::EventCallback callback) override {
    Add(name, std::move(callback), 0);
  }
  void OnMultiple(const std::string& name, interfaces::EventCallback callback,
                  std::size_t count) override {
    Add(name, std::move(callback), count);
  }
  void Once(const std::string& name, interfaces::EventCallback callback) override {
    Add(name, std::move(callback), 1);
  }
  void PushEvent(std::shared_ptr<messages::EventData> event) override {
    Emit(event->Name, event->Data.is_list() ? event->Data.as_list() : List{});
  }
  void Shutdown() override {
    if (journal_ != nullptr) journal_->Add("events.Shutdown");
  }
  void Start(interfaces::Renderer* renderer) override {
    if (journal_ != nullptr) journal_->Add("events.Start");
    std::lock_guard lock(mu_);
    renderer_ = renderer;
  }

  // Calls every listener of `name` with `data`, one after the other on this thread; counts are
  // not spent.
  void Fire(const std::string& name, const List& data) {
    std::vector<interfaces::EventCallback> callbacks;
    {
      std::lock_guard lock(mu_);
      callbacks = CallbacksLocked(name);
    }
    for (auto& callback : callbacks) callback(data);
  }

  std::vector<Emitted> emitted() const {
    std::lock_guard lock(mu_);
    return emitted_;
  }
  // The names emitted, in order.
  std::vector<std::string> names() const {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    for (const auto& e : emitted_) out.push_back(e.name);
    return out;
  }
  std::vector<Listener> listeners(const std::string& name) const {
    std::lock_guard lock(mu_);
    auto it = listeners_.find(name);
    return it == listeners_.end() ? std::vector<Listener>{} : it->second;
  }
  std::size_t Count(const std::string& name) const {
    std::lock_guard lock(mu_);
    return CountLocked(name);
  }

  // True once `count` events named `name` were emitted within `limit`.
  bool WaitForCount(const std::string& name, std::size_t count,
                    std::chrono::milliseconds limit = kPatience) const {
    return testing::WaitFor(mu_, changed_, [&] { return CountLocked(name) >= count; }, limit);
  }
  bool WaitForEmitted(const std::string& name, std::chrono::milliseconds limit = kPatience) const {
    return WaitForCount(name, 1, limit);
  }
  // True once `count` events named `name` whose one datum is the text `value` were emitted.
  bool WaitFor(const std::string& name, const std::string& value, std::size_t count = 1,
               std::chrono::milliseconds limit = kPatience) const {
    return testing::WaitFor(mu_, changed_, [&] { return CountLocked(name, value) >= count; }, limit);
  }

 private:
  void Add(const std::string& name, interfaces::EventCallback callback, std::size_t count) {
    std::lock_guard lock(mu_);
    listeners_[name].push_back({std::move(callback), count});
  }
  std::vector<interfaces::EventCallback> CallbacksLocked(const std::string& name) const {
    std::vector<interfaces::EventCallback> out;
    if (auto it = listeners_.find(name); it != listeners_.end()) {
      for (const auto& l : it->second) out.push_back(l.callback);
    }
    return out;
  }
  std::size_t CountLocked(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& e : emitted_) n += e.name == name;
    return n;
  }
  std::size_t CountLocked(const std::string& name, const std::string& value) const {
    std::size_t n = 0;
    for (const auto& e : emitted_) {
      n += e.name == name && e.data.size() == 1 && e.data[0].is_string() && e.data[0].as_string() == value;
    }
    return n;
  }

  Journal* journal_ = nullptr;
  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::vector<Emitted> emitted_;
  std::map<std::string, std::vector<Listener>> listeners_;
  interfaces::Renderer* renderer_ = nullptr;
  std::mutex order_;
};

}  // namespace quorin::testing
