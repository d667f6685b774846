#pragma once
// A dispatcher that records the page messages and the renderer bound to it, and answers nothing
// unless a test gives it `answer` (ipc_answers.h has the common ones). Any thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "quorin/lib/core/task.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/testing/journal.h"
#include "quorin/testing/wait.h"

namespace quorin::testing {

class FakeIPCManager : public interfaces::IPCManager {
 public:
  using Answer = std::function<void(const std::string& message, const interfaces::CallbackFunc& callback)>;

  FakeIPCManager() = default;
  // Also writes "ipc.BindRenderer", "ipc.Start" and "ipc.Shutdown" into `journal`.
  explicit FakeIPCManager(Journal* journal) : journal_(journal) {}

  // Set before use. Runs for every message before it is recorded, so that whatever it keeps (a
  // held callback, say) is in place once a test sees the message.
  Answer answer;

  void BindRenderer(interfaces::Renderer* renderer) override {
    if (journal_ != nullptr) journal_->Add("ipc.BindRenderer");
    std::lock_guard lock(mu_);
    renderer_ = renderer;
  }
  void Dispatch(const std::string& message, interfaces::CallbackFunc callback) override {
    if (answer) answer(message, callback);
    std::lock_guard lock(mu_);
    messages_.push_back(message);
    changed_.notify_all();
  }
  void Shutdown() override {
    if (journal_ != nullptr) journal_->Add("ipc.Shutdown");
  }
  void Start(interfaces::EventManager*, interfaces::BindingManager*) override {
    if (journal_ != nullptr) journal_->Add("ipc.Start");
  }

  // Keeps a call's callback until ReleaseHeld.
  void Hold(interfaces::CallbackFunc callback) {
    std::lock_guard lock(mu_);
    held_.push_back(std::move(callback));
  }
  // Answers every held call with `response`, each on a task of its own.
  void ReleaseHeld(const std::string& response = "released") {
    std::vector<interfaces::CallbackFunc> held;
    {
      std::lock_guard lock(mu_);
      held.swap(held_);
    }
    for (auto& callback : held) Go([callback, response] { callback(response); });
  }

  interfaces::Renderer* renderer() const {
    std::lock_guard lock(mu_);
    return renderer_;
  }
  std::vector<std::string> messages() const {
    std::lock_guard lock(mu_);
    return messages_;
  }
  // True once `count` messages arrived within `limit`.
  bool WaitForMessages(std::size_t count, std::chrono::milliseconds limit = kPatience) const {
    return WaitFor(mu_, changed_, [&] { return messages_.size() >= count; }, limit);
  }
  // True once a message equal to `text` arrived within `limit`.
  bool WaitForMessage(const std::string& text, std::chrono::milliseconds limit = kPatience) const {
    return WaitFor(mu_, changed_, [&] {
      for (const auto& m : messages_) if (m == text) return true;
      return false;
    }, limit);
  }

 private:
  Journal* journal_ = nullptr;
  interfaces::Renderer* renderer_ = nullptr;
  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::vector<std::string> messages_;
  std::vector<interfaces::CallbackFunc> held_;
};

}  // namespace quorin::testing
