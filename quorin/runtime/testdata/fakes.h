#pragma once
// Fakes for the runtime's tests: an event hub that records emissions and lets a test deliver
// events itself, a renderer that records what it was asked, and a recorder of callback calls.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/logger/log.h"
#include "quorin/lib/logger/log_capture_for_testing.h"

namespace quorin::runtime::testing {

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

  // Runs inside Emit, before it records; lets a test act while the emitter is in Emit.
  std::function<void(const std::string& name)> on_emit;

  void Emit(const std::string& name, List data) override {
    if (on_emit) on_emit(name);
    std::lock_guard lock(mu_);
    emitted_.push_back({name, std::move(data)});
  }
  void On(const std::string& name, interfaces::EventCallback callback) override {
    OnMultiple(name, std::move(callback), 0);
  }
  void OnMultiple(const std::string& name, interfaces::EventCallback callback, std::size_t count) override {
    std::lock_guard lock(mu_);
    listeners_[name].push_back({std::move(callback), count});
  }
  void Once(const std::string& name, interfaces::EventCallback callback) override {
    OnMultiple(name, std::move(callback), 1);
  }
  void PushEvent(std::shared_ptr<messages::EventData>) override {}
  void Shutdown() override {}
  void Start(interfaces::Renderer*) override {}

  // Calls every listener of `name` with `data`, one after the other on this thread.
  void Fire(const std::string& name, const List& data) {
    std::vector<interfaces::EventCallback> callbacks;
    {
      std::lock_guard lock(mu_);
      for (auto& l : listeners_[name]) callbacks.push_back(l.callback);
    }
    for (auto& callback : callbacks) callback(data);
  }

  std::vector<Emitted> emitted() const {
    std::lock_guard lock(mu_);
    return emitted_;
  }
  std::vector<Listener> listeners(const std::string& name) const {
    std::lock_guard lock(mu_);
    auto it = listeners_.find(name);
    return it == listeners_.end() ? std::vector<Listener>{} : it->second;
  }

 private:
  mutable std::mutex mu_;
  std::vector<Emitted> emitted_;
  std::map<std::string, std::vector<Listener>> listeners_;
};

class FakeRenderer : public interfaces::Renderer {
 public:
  std::vector<std::string> calls;  // "SelectFile(title|filter)", "SetMinSize(1,2)", ...
  std::string answer = "/chosen/path";
  Error colour_error;

  void Close() override { calls.push_back("Close()"); }
  void Fullscreen() override { calls.push_back("Fullscreen()"); }
  Error Initialise(interfaces::AppConfig*, interfaces::IPCManager*, interfaces::EventManager*) override {
    return {};
  }
  Error NewBinding(const std::string&) override { return {}; }
  Error NotifyEvent(const messages::EventData*) override { return {}; }
  Error Run() override { return {}; }
  std::string SelectDirectory() override {
    calls.push_back("SelectDirectory()");
    return answer;
  }
  std::string SelectFile(const std::string& title, const std::string& filter) override {
    calls.push_back("SelectFile(" + title + "|" + filter + ")");
    return answer;
  }
  std::string SelectSaveFile(const std::string& title, const std::string& filter) override {
    calls.push_back("SelectSaveFile(" + title + "|" + filter + ")");
    return answer;
  }
  Error SetColour(const std::string& colour) override {
    calls.push_back("SetColour(" + colour + ")");
    return colour_error;
  }
  void SetMaxSize(int width, int height) override {
    calls.push_back("SetMaxSize(" + std::to_string(width) + "," + std::to_string(height) + ")");
  }
  void SetMinSize(int width, int height) override {
    calls.push_back("SetMinSize(" + std::to_string(width) + "," + std::to_string(height) + ")");
  }
  void SetTitle(const std::string& title) override { calls.push_back("SetTitle(" + title + ")"); }
  void UnFullscreen() override { calls.push_back("UnFullscreen()"); }
};

// Records calls made from any task; waits for them with a bound.
template <typename T>
class Recorder {
 public:
  struct Call {
    std::string who;
    T value;
    std::thread::id thread;
  };

  void Add(std::string who, T value) {
    std::lock_guard lock(mu_);
    calls_.push_back({std::move(who), std::move(value), std::this_thread::get_id()});
    changed_.notify_all();
  }
  // True once at least `n` calls have arrived, false after 2 s without.
  bool WaitFor(std::size_t n) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(2), [&] { return calls_.size() >= n; });
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
};

using logger::testing::LogCapture;

}  // namespace quorin::runtime::testing
