#pragma once
// Stand-ins for the configuration, the dispatcher and the event hub, enough to drive the web-view
// renderer in tests, and a capture of the log lines it writes.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "quorin/lib/core/json.h"
#include "quorin/lib/core/task.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/logger/log.h"

namespace quorin::renderer::testing {

struct FakeConfig : interfaces::AppConfig {
  std::string css, colour, html, js, title = "quorin test";
  bool disableInspector = true, resizable = false;
  int width = 400, height = 300, minWidth = -1, minHeight = -1, maxWidth = -1, maxHeight = -1;

  std::string GetCSS() const override { return css; }
  std::string GetColour() const override { return colour; }
  bool GetDisableInspector() const override { return disableInspector; }
  std::string GetHTML() const override { return html; }
  int GetHeight() const override { return height; }
  std::string GetJS() const override { return js; }
  int GetMaxHeight() const override { return maxHeight; }
  int GetMaxWidth() const override { return maxWidth; }
  int GetMinHeight() const override { return minHeight; }
  int GetMinWidth() const override { return minWidth; }
  bool GetResizable() const override { return resizable; }
  std::string GetTitle() const override { return title; }
  int GetWidth() const override { return width; }
};

// Waits with a bound on a condition over state guarded by `mu`.
class Monitor {
 protected:
  template <typename Pred>
  bool WaitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, limit, pred);
  }
  std::mutex mu_;
  std::condition_variable changed_;
};

// Records every emitted name and starts each listener on a task of its own, as the hub does.
class FakeEvents : public interfaces::EventManager, public Monitor {
 public:
  void Emit(const std::string& name, List data = {}) override {
    std::vector<interfaces::EventCallback> listeners;
    {
      std::lock_guard lock(mu_);
      emitted_.push_back(name);
      if (auto it = listeners_.find(name); it != listeners_.end()) listeners = it->second;
      // Under the lock: a waiter that wakes may end the test and destroy this fake at once.
      changed_.notify_all();
    }
    for (auto& listener : listeners) Go([listener, data] { listener(data); });
  }
  void On(const std::string& name, interfaces::EventCallback callback) override {
    std::lock_guard lock(mu_);
    listeners_[name].push_back(std::move(callback));
  }
  void OnMultiple(const std::string& name, interfaces::EventCallback callback,
                  std::size_t) override {
    On(name, std::move(callback));
  }
  void Once(const std::string& name, interfaces::EventCallback callback) override {
    On(name, std::move(callback));
  }
  void PushEvent(std::shared_ptr<messages::EventData> event) override {
    Emit(event->Name, event->Data.is_list() ? event->Data.as_list() : List{});
  }
  void Shutdown() override {}
  void Start(interfaces::Renderer*) override {}

  std::vector<std::string> Emitted() {
    std::lock_guard lock(mu_);
    return emitted_;
  }
  bool WaitForEmitted(const std::string& name) {
    return WaitUntil([&] { return std::find(emitted_.begin(), emitted_.end(), name) != emitted_.end(); });
  }

 private:
  std::map<std::string, std::vector<interfaces::EventCallback>> listeners_;
  std::vector<std::string> emitted_;
};

// Records every page message; hands page events to the fake hub and answers calls with `reply`.
class FakeIPC : public interfaces::IPCManager, public Monitor {
 public:
  explicit FakeIPC(FakeEvents& events) : events_(events) {}

  void BindRenderer(interfaces::Renderer* renderer) override { bound = renderer; }
  void Dispatch(const std::string& message, interfaces::CallbackFunc callback) override {
    {
      std::lock_guard lock(mu_);
      messages_.push_back(message);
      changed_.notify_all();
    }
    auto parsed = json::Read(message);
    if (!parsed || !parsed->is_map()) return;
    const Map& m = parsed->as_map();
    auto field = [&](const Map& in, const char* key) {
      auto it = in.find(key);
      return it != in.end() && it->second.is_string() ? it->second.as_string() : std::string();
    };
    auto payload = m.find("payload");
    if (payload == m.end() || !payload->second.is_map()) return;
    const Map& p = payload->second.as_map();
    if (field(m, "type") == "event") {
      auto data = json::Read(field(p, "data"));
      events_.Emit(field(p, "name"), data && data->is_list() ? data->as_list() : List{});
    } else if (field(m, "type") == "call" && reply) {
      std::string id = field(m, "callbackID");
      std::string response = reply(field(p, "bindingName"), id);
      Go([callback, response] { callback(json::HexEncode(response)); });
    }
  }
  void Shutdown() override {}
  void Start(interfaces::EventManager*, interfaces::BindingManager*) override {}

  std::vector<std::string> Messages() {
    std::lock_guard lock(mu_);
    return messages_;
  }
  bool WaitForMessage(const std::string& text) {
    return WaitUntil([&] { return std::find(messages_.begin(), messages_.end(), text) != messages_.end(); });
  }

  interfaces::Renderer* bound = nullptr;
  // (binding name, callback id) -> response JSON; set before the page starts.
  std::function<std::string(const std::string&, const std::string&)> reply;

 private:
  FakeEvents& events_;
  std::vector<std::string> messages_;
};

// Captures the process-wide logger's lines (key=value form) while alive.
class LogCapture {
 public:
  LogCapture() {
    logger::SetLogLevel("debug");
    logger::Output out;
    out.write = [this](std::string_view line) {
      std::lock_guard lock(mu_);
      lines_.emplace_back(line);
    };
    out.is_terminal = [] { return false; };
    logger::SetOutputForTesting(std::move(out));
  }
  ~LogCapture() { logger::SetOutputForTesting({}); }

  // How many lines hold `part`.
  int Count(const std::string& part) {
    std::lock_guard lock(mu_);
    int n = 0;
    for (const auto& line : lines_) n += line.find(part) != std::string::npos;
    return n;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

}  // namespace quorin::renderer::testing
