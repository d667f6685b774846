#include "quorin/lib/core/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quorin {
namespace {

using namespace std::chrono_literals;

// Every task blocks until all of them have started: only a pool that grows while all its
// threads are busy gets there.
TEST(GoTest, BlockedTasksNeverHoldUpLaterOnes) {
  constexpr int kTasks = 64;
  std::mutex mu;
  std::condition_variable cv;
  int started = 0, finished = 0;
  for (int i = 0; i < kTasks; ++i) {
    Go([&] {
      std::unique_lock lock(mu);
      ++started;
      cv.notify_all();
      cv.wait_for(lock, 5s, [&] { return started == kTasks; });
      ++finished;
      cv.notify_all();
    });
  }
  std::unique_lock lock(mu);
  EXPECT_TRUE(cv.wait_for(lock, 10s, [&] { return finished == kTasks; }));
  EXPECT_EQ(started, kTasks);
}

// Submitters on several threads, tasks submitting tasks, and threads going idle and being woken
// all at once: each task runs exactly once.
TEST(GoTest, EveryTaskRunsOnceUnderConcurrentSubmission) {
  constexpr int kSubmitters = 8, kEach = 2000;
  std::vector<std::atomic<int>> runs(kSubmitters * kEach * 2);
  std::atomic<int> done{0};
  std::vector<std::thread> submitters;
  for (int s = 0; s < kSubmitters; ++s) {
    submitters.emplace_back([&, s] {
      for (int i = 0; i < kEach; ++i) {
        const int first = (s * kEach + i) * 2;
        Go([&, first] {
          runs[first].fetch_add(1);
          Go([&, first] {
            runs[first + 1].fetch_add(1);
            done.fetch_add(1);
          });
        });
      }
    });
  }
  for (auto& submitter : submitters) submitter.join();
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (done.load() < kSubmitters * kEach && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(done.load(), kSubmitters * kEach);
  for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "task " << i;
}

}  // namespace
}  // namespace quorin
