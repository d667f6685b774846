#pragma once
// Stand-ins for the dispatcher and the event hub in the bridge's tests.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "quorin/lib/core/task.h"
#include "quorin/lib/interfaces/interfaces.h"

namespace quorin::renderer::bridge::testing {

// Records events and, like the hub, hands each to the renderer. Synchronous, in emission order.
class FakeEvents final : public interfaces::EventManager {
 public:
  struct Emitted {
    std::string name;
    List data;
  };

  void Emit(const std::string& name, List data = {}) override {
    messages::EventData event{name, data.empty() ? Value() : Value(data)};
    // One event at a time, recorded and delivered together, as the hub's single worker would.
    std::lock_guard order(order_);
    {
      std::lock_guard lock(mu_);
      emitted_.push_back({name, std::move(data)});
      changed_.notify_all();
    }
    if (renderer_) renderer_->NotifyEvent(&event);
  }
  void On(const std::string&, interfaces::EventCallback) override {}
  void OnMultiple(const std::string&, interfaces::EventCallback, std::size_t) override {}
  void Once(const std::string&, interfaces::EventCallback) override {}
  void PushEvent(std::shared_ptr<messages::EventData> event) override {
    List data = event->Data.is_list() ? event->Data.as_list() : List{};
    Emit(event->Name, std::move(data));
  }
  void Shutdown() override {}
  void Start(interfaces::Renderer* renderer) override { renderer_ = renderer; }

  std::vector<Emitted> emitted() const {
    std::lock_guard lock(mu_);
    return emitted_;
  }

  // Eventually within `timeout`: how many events named `name` carry `value` as their one datum.
  bool WaitFor(const std::string& name, const std::string& value, std::size_t count = 1,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, timeout, [&] { return CountLocked(name, value) >= count; });
  }

  std::size_t Count(const std::string& name) const {
    std::lock_guard lock(mu_);
    return CountLocked(name);
  }

  // Eventually within `timeout`: at least `count` events named `name`.
  bool WaitForCount(const std::string& name, std::size_t count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, timeout, [&] { return CountLocked(name) >= count; });
  }

 private:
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

  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::vector<Emitted> emitted_;
  std::mutex order_;
  interfaces::Renderer* renderer_ = nullptr;
};

// Records page messages; answers each one that starts with `{"type":"call"` on a task of its own
// with "echo:" + the message, as a dispatcher's call task would. A call that starts with
// `{"type":"call","hold"` is answered "released" only once a message holding "release" comes.
class FakeIPC final : public interfaces::IPCManager {
 public:
  void BindRenderer(interfaces::Renderer* renderer) override { renderer_ = renderer; }
  void Dispatch(const std::string& message, interfaces::CallbackFunc callback) override {
    const bool hold = message.starts_with("{\"type\":\"call\",\"hold\"");
    {
      // Held with its message, so that a message seen is one ReleaseHeld answers.
      std::lock_guard lock(mu_);
      messages_.push_back(message);
      if (hold) held_.push_back(std::move(callback));  // answered once a message says "release"
      changed_.notify_all();
    }
    if (hold) return;
    if (message.starts_with("{\"type\":\"call\"")) {
      Go([callback, message] { callback("echo:" + message); });
    }
    if (message.find("\"release\"") != std::string::npos) ReleaseHeld();
  }
  // Answers the held calls "released".
  void ReleaseHeld() {
    std::vector<interfaces::CallbackFunc> held;
    {
      std::lock_guard lock(mu_);
      held.swap(held_);
    }
    for (auto& answer : held) Go([answer] { answer("released"); });
  }
  void Shutdown() override {}
  void Start(interfaces::EventManager*, interfaces::BindingManager*) override {}

  interfaces::Renderer* renderer() const { return renderer_; }

  bool WaitForMessages(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
  }
  std::vector<std::string> messages() const {
    std::lock_guard lock(mu_);
    return messages_;
  }

 private:
  interfaces::Renderer* renderer_ = nullptr;
  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::vector<std::string> messages_;
  std::vector<interfaces::CallbackFunc> held_;
};

}  // namespace quorin::renderer::bridge::testing
