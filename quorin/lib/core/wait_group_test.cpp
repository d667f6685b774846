#include "quorin/lib/core/wait_group.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace quorin {
namespace {

// The waiter destroys the group as soon as Wait returns, while the last Done may still be on
// its way out: the group must not be touched after the count is seen at zero. (Under
// AddressSanitizer a touch shows up as a use after free.)
TEST(WaitGroupTest, DestroyedAsSoonAsWaitReturns) {
  for (int round = 0; round < 2000; ++round) {
    auto group = std::make_unique<WaitGroup>();
    group->Add(2);
    std::thread first([g = group.get()] { g->Done(); });
    std::thread second([g = group.get()] { g->Done(); });
    group->Wait();
    group.reset();
    first.join();
    second.join();
  }
}

TEST(WaitGroupTest, WaitsForEveryTaskCountedIn) {
  WaitGroup group;
  std::atomic<int> finished{0};
  std::vector<std::thread> tasks;
  group.Add(8);
  for (int i = 0; i < 8; ++i) {
    tasks.emplace_back([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      finished.fetch_add(1);
      group.Done();
    });
  }
  group.Wait();
  EXPECT_EQ(finished.load(), 8);
  for (auto& task : tasks) task.join();
}

}  // namespace
}  // namespace quorin
