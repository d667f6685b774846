/*
 * The fakes append a line per recorded call to one shared Journal, so the order of its entries
 * shows the order in which the App drove its components. Each fake keeps a plain pointer to the
 * journal, which therefore has to outlive them all. Calls that are not recorded do nothing or
 * return an empty value. Only FakeRenderer blocks: its Run waits until Close has been called, from
 * another thread or from on_run. Failures are staged by setting initialise_error or start_error
 * before the App starts.
 */
#pragma once
// Recording fakes of the four components, for tests of the App's lifecycle.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "quorin/app/app.h"

namespace quorin::app::testing {

// What the fakes were asked to do, in order. Any thread.
class Journal {
 public:
  void Add(std::string entry) {
    std::lock_guard lock(mu_);
    entries_.push_back(std::move(entry));
  }
  // Returns a copy made under the lock, so a caller can walk the entries while other threads still
  // add to theirs.
  std::vector<std::string> Entries() const {
    std::lock_guard lock(mu_);
    return entries_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> entries_;
};

class FakeRenderer : public interfaces::Renderer {
 public:
  // The name starts each entry, which keeps two renderers apart when they share a journal.
  FakeRenderer(Journal* journal, std::string name = "renderer") : journal_(journal), name_(name) {}
  // When set, Initialise is still journaled but returns this error and skips BindRenderer.
  Error initialise_error;
  std::function<void()> on_run;  // called when Run starts waiting

  // closed_ is set under mu_, so Run cannot miss the wake-up between testing the flag and going to
  // sleep. Closing again only adds another entry.
  void Close() override {
    journal_->Add(name_ + ".Close");
    std::lock_guard lock(mu_);
    closed_ = true;
    cv_.notify_all();
  }
  void Fullscreen() override {}
  Error Initialise(interfaces::AppConfig*, interfaces::IPCManager* ipc,
                   interfaces::EventManager*) override {
    journal_->Add(name_ + ".Initialise");
    if (!initialise_error) ipc->BindRenderer(this);
    return initialise_error;
  }
  Error NewBinding(const std::string& name) override {
    journal_->Add(name_ + ".NewBinding " + name);
    return {};
  }
  Error NotifyEvent(const messages::EventData*) override { return {}; }
  Error Run() override {
    journal_->Add(name_ + ".Run");
    // Called before mu_ is taken, so on_run may itself call Close without a deadlock; the wait
    // below then ends at once.
    if (on_run) on_run();
    std::unique_lock lock(mu_);
    // The predicate covers spurious wake-ups as well as a Close that came before Run.
    cv_.wait(lock, [&] { return closed_; });
    return {};
  }
  std::string SelectDirectory() override { return ""; }
  std::string SelectFile(const std::string&, const std::string&) override { return ""; }
  std::string SelectSaveFile(const std::string&, const std::string&) override { return ""; }
  Error SetColour(const std::string&) override { return {}; }
  void SetMaxSize(int, int) override {}
  void SetMinSize(int, int) override {}
  void SetTitle(const std::string&) override {}
  void UnFullscreen() override {}

 private:
  Journal* journal_;
  std::string name_;
  std::mutex mu_;
  std::condition_variable cv_;
  // Guarded by mu_ and never reset: after one Close, a later Run returns without waiting.
  bool closed_ = false;
};

class FakeIPC : public interfaces::IPCManager {
 public:
  explicit FakeIPC(Journal* journal) : journal_(journal) {}
  void BindRenderer(interfaces::Renderer*) override { journal_->Add("ipc.BindRenderer"); }
  void Dispatch(const std::string&, interfaces::CallbackFunc) override {}
  void Shutdown() override { journal_->Add("ipc.Shutdown"); }
  void Start(interfaces::EventManager*, interfaces::BindingManager*) override {
    journal_->Add("ipc.Start");
  }

 private:
  Journal* journal_;
};

class FakeBindings : public interfaces::BindingManager {
 public:
  explicit FakeBindings(Journal* journal) : journal_(journal) {}
  // Returned by Start after the call has been journaled, so the entry is there even for a failed
  // start.
  Error start_error;
  void Bind(std::shared_ptr<const binding::Bindable>) override { journal_->Add("bindings.Bind"); }
  interfaces::CallResult ProcessCall(messages::CallData) override { return {}; }
  void Shutdown() override { journal_->Add("bindings.Shutdown"); }
  Error Start(interfaces::Renderer*, interfaces::Runtime runtime) override {
    // The two wordings let a test tell whether a runtime was passed in.
    journal_->Add(runtime.has_value() ? "bindings.Start with runtime" : "bindings.Start");
    return start_error;
  }

 private:
  Journal* journal_;
};

class FakeEvents : public interfaces::EventManager {
 public:
  explicit FakeEvents(Journal* journal) : journal_(journal) {}
  // The event traffic below leaves no entries; only Start and Shutdown are recorded.
  void Emit(const std::string&, List) override {}
  void On(const std::string&, interfaces::EventCallback) override {}
  void OnMultiple(const std::string&, interfaces::EventCallback, std::size_t) override {}
  void Once(const std::string&, interfaces::EventCallback) override {}
  void PushEvent(std::shared_ptr<messages::EventData>) override {}
  void Shutdown() override { journal_->Add("events.Shutdown"); }
  void Start(interfaces::Renderer*) override { journal_->Add("events.Start"); }

 private:
  Journal* journal_;
};

}  // namespace quorin::app::testing
