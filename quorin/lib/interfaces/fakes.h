#pragma once
// Test doubles of the contracts, for driving real components without a window or a registry.
// Header-only; include from tests. Every fake is safe to use from any task.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/lib/interfaces/interfaces.h"

namespace quorin::fakes {

// Waits until `done` holds (checked under `mu` whenever `cv` is notified), at most `limit`.
template <typename Pred>
bool WaitFor(std::mutex& mu, std::condition_variable& cv, Pred done,
             std::chrono::milliseconds limit = std::chrono::seconds(2)) {
  std::unique_lock lock(mu);
  return cv.wait_for(lock, limit, done);
}

// Records every event it is notified of; NotifyEvent returns the error set by set_notify_error.
// The rest does nothing.
class FakeRenderer : public interfaces::Renderer {
 public:
  void Close() override {}
  void Fullscreen() override {}
  Error Initialise(interfaces::AppConfig*, interfaces::IPCManager* ipc, interfaces::EventManager*) override {
    if (ipc != nullptr) ipc->BindRenderer(this);
    return {};
  }
  Error NewBinding(const std::string&) override { return {}; }
  Error NotifyEvent(const messages::EventData* event) override {
    std::function<void(const messages::EventData&)> hook;
    {
      std::lock_guard lock(mu_);
      hook = on_notify_;
    }
    if (hook) hook(*event);
    std::lock_guard lock(mu_);
    events_.push_back(*event);
    cv_.notify_all();
    return notify_error_;
  }
  Error Run() override { return {}; }
  std::string SelectDirectory() override { return {}; }
  std::string SelectFile(const std::string&, const std::string&) override { return {}; }
  std::string SelectSaveFile(const std::string&, const std::string&) override { return {}; }
  Error SetColour(const std::string&) override { return {}; }
  void SetMaxSize(int, int) override {}
  void SetMinSize(int, int) override {}
  void SetTitle(const std::string&) override {}
  void UnFullscreen() override {}

  // Runs at the start of every NotifyEvent, outside the fake's lock (to hold a worker, say).
  void set_on_notify(std::function<void(const messages::EventData&)> hook) {
    std::lock_guard lock(mu_);
    on_notify_ = std::move(hook);
  }
  void set_notify_error(Error err) {
    std::lock_guard lock(mu_);
    notify_error_ = std::move(err);
  }
  std::vector<messages::EventData> events() const {
    std::lock_guard lock(mu_);
    return events_;
  }
  // True once `n` events have been notified (within `limit`).
  bool WaitForEvents(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    return WaitFor(mu_, cv_, [&] { return events_.size() >= n; }, limit);
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<messages::EventData> events_;
  Error notify_error_;
  std::function<void(const messages::EventData&)> on_notify_;
};

// Answers calls with `handler` (set before the first call); records the calls it received.
class FakeBindingManager : public interfaces::BindingManager {
 public:
  using Handler = std::function<interfaces::CallResult(const messages::CallData&)>;

  explicit FakeBindingManager(Handler handler = nullptr) : handler_(std::move(handler)) {}

  void Bind(std::shared_ptr<const binding::Bindable>) override {}
  interfaces::CallResult ProcessCall(messages::CallData call) override {
    {
      std::lock_guard lock(mu_);
      calls_.push_back(call);
    }
    if (!handler_) return {};
    return handler_(call);
  }
  bool RunsBriefly(std::string_view name) const override {
    std::lock_guard lock(mu_);
    return std::find(brief_.begin(), brief_.end(), name) != brief_.end();
  }
  void Shutdown() override {}
  Error Start(interfaces::Renderer*, interfaces::Runtime) override { return {}; }

  // Calls of this name count as marked brief (before the first call).
  void MarkBrief(std::string name) {
    std::lock_guard lock(mu_);
    brief_.push_back(std::move(name));
  }

  std::vector<messages::CallData> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  Handler handler_;
  mutable std::mutex mu_;
  std::vector<messages::CallData> calls_;
  std::vector<std::string> brief_;
};

// Collects response texts handed to a CallbackFunc. The callbacks share the sink's state, so one
// that runs after the sink is gone is still safe.
class ResponseSink {
 public:
  interfaces::CallbackFunc Callback() {
    return [state = state_](const std::string& response) {
      std::lock_guard lock(state->mu);
      state->responses.push_back(response);
      state->cv.notify_all();
      return Error();
    };
  }
  std::vector<std::string> responses() const {
    std::lock_guard lock(state_->mu);
    return state_->responses;
  }
  bool WaitForResponses(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    return WaitFor(state_->mu, state_->cv, [&] { return state_->responses.size() >= n; }, limit);
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::string> responses;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quorin::fakes
