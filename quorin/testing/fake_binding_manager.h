#pragma once
// A binding registry that records the calls it receives and answers them with `handler` (none:
// an empty result). Any thread.

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/testing/journal.h"

namespace quorin::testing {

class FakeBindingManager : public interfaces::BindingManager {
 public:
  using Handler = std::function<interfaces::CallResult(const messages::CallData&)>;

  explicit FakeBindingManager(Handler handler = nullptr) : handler_(std::move(handler)) {}
  // Also writes "bindings.Bind", "bindings.Start[ with runtime]" and "bindings.Shutdown" into
  // `journal`.
  explicit FakeBindingManager(Journal* journal) : journal_(journal) {}

  Error start_error;  // returned by Start; set before use

  void Bind(std::shared_ptr<const binding::Bindable>) override { Note("bindings.Bind"); }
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
  void Shutdown() override { Note("bindings.Shutdown"); }
  Error Start(interfaces::Renderer*, interfaces::Runtime runtime) override {
    Note(runtime.has_value() ? "bindings.Start with runtime" : "bindings.Start");
    return start_error;
  }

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
  void Note(const char* entry) {
    if (journal_ != nullptr) journal_->Add(entry);
  }

  Handler handler_;
  Journal* journal_ = nullptr;
  mutable std::mutex mu_;
  std::vector<messages::CallData> calls_;
  std::vector<std::string> brief_;
};

}  // namespace quorin::testing
