#pragma once
// Collects the response texts handed to CallbackFuncs. The callbacks share the sink's state, so one
// that runs after the sink is gone is still safe.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quorin/lib/interfaces/types.h"
#include "quorin/testing/wait.h"

namespace quorin::testing {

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
  // True once `n` responses arrived within `limit`.
  bool WaitForResponses(std::size_t n, std::chrono::milliseconds limit = kPatience) {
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

}  // namespace quorin::testing
