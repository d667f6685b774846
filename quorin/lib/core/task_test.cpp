#include "quorin/lib/core/task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <stdexcept>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "quorin/lib/core/waiting.h"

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
// Under each task spin (off, the default, and on, which makes threads wait awake for the next
// task and hand submissions over without a wake-up), every task runs exactly once.
TEST(GoTest, EveryTaskRunsOnceUnderConcurrentSubmission) {
  const Waiting defaults = CurrentWaiting();
  for (const auto spin : {0us, 1000us}) {
    SCOPED_TRACE("task spin " + std::to_string(spin.count()) + " us");
    Waiting waiting = defaults;
    waiting.taskSpin = spin;
    SetWaiting(waiting);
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
    SetWaiting(defaults);
    ASSERT_EQ(done.load(), kSubmitters * kEach);
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "task " << i;
  }
}

// Waits for a flag set by another thread, within the given time.
bool WaitFor(std::mutex& mu, std::condition_variable& cv, const bool& flag,
             std::chrono::milliseconds limit) {
  std::unique_lock lock(mu);
  return cv.wait_for(lock, limit, [&] { return flag; });
}

// One task keeps three: true when they ran on its thread, in order, after it.
bool KeptTasksRanAfterOnTheSameThread() {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<int> order;
  std::thread::id submitter;
  std::vector<std::thread::id> ranOn;
  bool done = false;
  Go([&] {
    {
      KeepTasksHere keep;
      for (int i = 1; i <= 3; ++i) {
        Go([&, i] {
          std::lock_guard lock(mu);
          order.push_back(i);
          ranOn.push_back(std::this_thread::get_id());
          done = i == 3;
          cv.notify_all();
        });
      }
    }
    std::lock_guard lock(mu);
    submitter = std::this_thread::get_id();
    order.push_back(0);
  });
  EXPECT_TRUE(WaitFor(mu, cv, done, 10s));
  std::lock_guard lock(mu);
  return order == std::vector<int>{0, 1, 2, 3} &&
         std::all_of(ranOn.begin(), ranOn.end(), [&](auto id) { return id == submitter; });
}

// Kept tasks run on the thread that kept them, in order, after its task: none of them before.
// That holds when the task returns within the patience, which a loaded machine (sanitizers, a
// parallel test run) may now and then deny a single attempt.
// Tells, when destroyed, that the pool has finished with it: after its catch block.
struct Signalling : std::runtime_error {
  Signalling(std::function<void()> done)
      : std::runtime_error("task broke"), done(std::move(done)) {}
  ~Signalling() override {
    if (done) done();
  }
  std::function<void()> done;
};

TEST(GoTest, ATaskThatThrowsEndsNeitherItsThreadNorTheProcess) {
  ::testing::internal::CaptureStderr();
  std::mutex mu;
  std::condition_variable cv;
  int finished = 0;
  auto done = [&] {
    std::lock_guard lock(mu);
    ++finished;
    cv.notify_all();
  };
  for (int i = 0; i < 4; ++i) {
    Go([done] { throw Signalling(done); });
    Go(done);
  }
  {
    std::unique_lock lock(mu);
    EXPECT_TRUE(cv.wait_for(lock, 2s, [&] { return finished == 8; }));
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("quorin: a task threw: task broke\n"), std::string::npos) << err;
}

TEST(KeepTasksHereTest, KeptTasksRunAfterTheTaskOnItsThread) {
  bool held = false;
  for (int attempt = 0; attempt < 5 && !held; ++attempt) held = KeptTasksRanAfterOnTheSameThread();
  EXPECT_TRUE(held);
}

// A task that blocks after keeping others must not hold them up for good: here it waits for
// the very task it kept.
TEST(KeepTasksHereTest, TasksKeptByABlockedTaskAreHandedOn) {
  std::mutex mu;
  std::condition_variable cv;
  bool keptRan = false, outerSawIt = false, outerDone = false;
  Go([&] {
    {
      KeepTasksHere keep;
      Go([&] {
        std::lock_guard lock(mu);
        keptRan = true;
        cv.notify_all();
      });
    }
    const bool saw = WaitFor(mu, cv, keptRan, 5s);
    std::lock_guard lock(mu);
    outerSawIt = saw;
    outerDone = true;
    cv.notify_all();
  });
  ASSERT_TRUE(WaitFor(mu, cv, outerDone, 10s));
  EXPECT_TRUE(outerSawIt);
}

// Off the pool's threads there is nothing to keep tasks for: they run as ever.
TEST(KeepTasksHereTest, NoEffectOutsideThePool) {
  std::mutex mu;
  std::condition_variable cv;
  bool ran = false;
  KeepTasksHere keep;
  Go([&] {
    std::lock_guard lock(mu);
    ran = true;
    cv.notify_all();
  });
  EXPECT_TRUE(WaitFor(mu, cv, ran, 5s));
}

}  // namespace
}  // namespace quorin
