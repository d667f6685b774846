#pragma once
// A renderer that records what it is asked and succeeds at everything, so that a test sets only
// what it checks. Any thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/testing/journal.h"
#include "quorin/testing/wait.h"

namespace quorin::testing {

class FakeRenderer : public interfaces::Renderer {
 public:
  FakeRenderer() = default;
  // Also writes "<name>.<Operation>[ <arguments>]" into `journal` for every operation.
  explicit FakeRenderer(Journal* journal, std::string name = "renderer")
      : journal_(journal), name_(std::move(name)) {}

  // Set before the renderer is used.
  std::string answer;             // what the three Select operations return
  Error initialise_error;         // returned by Initialise, which then binds to no dispatcher
  Error colour_error;             // returned by SetColour
  bool run_until_closed = false;  // Run returns once Close was called rather than at once
  std::function<void()> on_run;   // called as Run starts

  // May change while others use the renderer.
  void set_notify_error(Error err) {
    std::lock_guard lock(mu_);
    notify_error_ = std::move(err);
  }
  // Runs first in every NotifyEvent, outside the fake's lock (to hold the hub's worker, say).
  void set_on_notify(std::function<void(const messages::EventData&)> hook) {
    std::lock_guard lock(mu_);
    on_notify_ = std::move(hook);
  }

  void Close() override {
    Record("Close");
    std::lock_guard lock(mu_);
    closed_ = true;
    changed_.notify_all();
  }
  void Fullscreen() override { Record("Fullscreen"); }
  Error Initialise(interfaces::AppConfig*, interfaces::IPCManager* ipc,
                   interfaces::EventManager*) override {
    Record("Initialise");
    if (!initialise_error && ipc != nullptr) ipc->BindRenderer(this);
    return initialise_error;
  }
  Error NewBinding(const std::string& name) override {
    Record("NewBinding", name);
    std::lock_guard lock(mu_);
    bindings_.push_back(name);
    return {};
  }
  Error NotifyEvent(const messages::EventData* event) override {
    std::function<void(const messages::EventData&)> hook;
    {
      std::lock_guard lock(mu_);
      hook = on_notify_;
    }
    if (hook) hook(*event);
    std::lock_guard lock(mu_);
    events_.push_back(*event);
    changed_.notify_all();
    return notify_error_;
  }
  Error Run() override {
    Record("Run");
    if (on_run) on_run();
    if (run_until_closed) {
      std::unique_lock lock(mu_);
      changed_.wait(lock, [&] { return closed_; });
    }
    return {};
  }
  std::string SelectDirectory() override {
    Record("SelectDirectory");
    return answer;
  }
  std::string SelectFile(const std::string& title, const std::string& filter) override {
    Record("SelectFile", title + "|" + filter);
    return answer;
  }
  std::string SelectSaveFile(const std::string& title, const std::string& filter) override {
    Record("SelectSaveFile", title + "|" + filter);
    return answer;
  }
  Error SetColour(const std::string& colour) override {
    Record("SetColour", colour);
    return colour_error;
  }
  void SetMaxSize(int width, int height) override {
    Record("SetMaxSize", std::to_string(width) + "," + std::to_string(height));
  }
  void SetMinSize(int width, int height) override {
    Record("SetMinSize", std::to_string(width) + "," + std::to_string(height));
  }
  void SetTitle(const std::string& title) override { Record("SetTitle", title); }
  void UnFullscreen() override { Record("UnFullscreen"); }

  // Every operation but NotifyEvent, as "SetMinSize(1,2)" or "Close()".
  std::vector<std::string> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard lock(mu_);
    calls_.clear();
  }
  std::vector<std::string> bindings() const {
    std::lock_guard lock(mu_);
    return bindings_;
  }
  std::vector<messages::EventData> events() const {
    std::lock_guard lock(mu_);
    return events_;
  }
  // True once `n` events have been notified within `limit`.
  bool WaitForEvents(std::size_t n, std::chrono::milliseconds limit = kPatience) {
    return WaitFor(mu_, changed_, [&] { return events_.size() >= n; }, limit);
  }

 private:
  void Record(const std::string& operation, const std::string& arguments = {}) {
    if (journal_ != nullptr) {
      journal_->Add(name_ + "." + operation + (arguments.empty() ? "" : " " + arguments));
    }
    std::lock_guard lock(mu_);
    calls_.push_back(operation + "(" + arguments + ")");
  }

  Journal* journal_ = nullptr;
  std::string name_ = "renderer";
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::string> calls_;
  std::vector<std::string> bindings_;
  std::vector<messages::EventData> events_;
  Error notify_error_;
  std::function<void(const messages::EventData&)> on_notify_;
  bool closed_ = false;
};

}  // namespace quorin::testing
