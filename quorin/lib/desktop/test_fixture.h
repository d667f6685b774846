#pragma once
// For the desktop package's tests: a private session bus for the whole test program, and a
// fixture with a running event hub whose backend events a test can wait for.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorin/lib/desktop/test_bus.h"
#include "quorin/lib/event/manager.h"
#include "quorin/testing/fake_renderer.h"

namespace quorin::desktop::testing {


class BusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { started = bus.Start(); }
  void TearDown() override { bus.Stop(); }
  PrivateBus bus;
  bool started = false;
};
inline BusEnvironment* environment =
    static_cast<BusEnvironment*>(::testing::AddGlobalTestEnvironment(new BusEnvironment));

// The events the hub delivers to backend listeners, by name.
class HeardEvents {
 public:
  explicit HeardEvents(interfaces::EventManager& hub) : hub_(hub) {}
  void Listen(const std::string& name) {
    hub_.On(name, [this, name](const List& data) {
      std::lock_guard lock(mu_);
      heard_.push_back({name, data});
      cv_.notify_all();
    });
  }
  // The data of every event of that name, once `count` have been heard (5 s at most: fewer
  // then).
  std::vector<List> Await(const std::string& name, std::size_t count = 1) {
    std::unique_lock lock(mu_);
    std::vector<List> found;
    cv_.wait_for(lock, std::chrono::seconds(5), [&] {
      found.clear();
      for (const auto& [n, data] : heard_) {
        if (n == name) found.push_back(data);
      }
      return found.size() >= count;
    });
    return found;
  }

 private:
  interfaces::EventManager& hub_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::pair<std::string, List>> heard_;
};

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!environment->started) GTEST_SKIP() << "no dbus-daemon to start a private session bus";
    hub_->Start(&renderer_);
  }
  void TearDown() override { hub_->Shutdown(); }

  quorin::testing::FakeRenderer renderer_;
  std::unique_ptr<event::Manager> hub_ = event::NewManager();
  HeardEvents heard_{*hub_};
};

}  // namespace quorin::desktop::testing
