#include "quorin/lib/core/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "quorin/lib/core/task.h"
#include "quorin/lib/core/wait_group.h"

namespace quorin {
namespace {

using namespace std::chrono_literals;

TEST(WorkQueueTest, FullQueueHoldsProducerUntilWorkerTakesOne) {
  WorkQueue<int> queue(2, 1);
  queue.Push(1);
  queue.Push(2);
  std::atomic<bool> third_pushed{false};
  std::thread producer([&] {
    queue.Push(3);
    third_pushed = true;
  });
  std::this_thread::sleep_for(50ms);  // give the producer a chance to (wrongly) get through
  EXPECT_FALSE(third_pushed);
  EXPECT_EQ(queue.Next(), 1);
  producer.join();
  EXPECT_TRUE(third_pushed);
  EXPECT_EQ(queue.Next(), 2);
  EXPECT_EQ(queue.Next(), 3);
}

TEST(WorkQueueTest, HandOverStopReturnsOnlyOnceTaken) {
  // With a stop capacity of 0 the signal has nowhere to wait, so PushStop returns only when Next
  // takes it.
  WorkQueue<int> queue(10, 0);
  std::atomic<bool> stop_returned{false};
  std::thread stopper([&] {
    queue.PushStop();
    stop_returned = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(stop_returned);
  EXPECT_EQ(queue.Next(), std::nullopt);
  stopper.join();
  EXPECT_TRUE(stop_returned);
}

TEST(WorkQueueTest, StopWithCapacityOneDoesNotWaitForWorker) {
  WorkQueue<int> queue(10, 1);
  queue.PushStop();  // must not block
  EXPECT_EQ(queue.Next(), std::nullopt);
}

// A producer that never pauses cannot hold the stop back: the items before it are taken, then
// the stop, whatever came after it.
TEST(WorkQueueTest, StopComesAfterTheItemsBeforeItNotThoseAfter) {
  WorkQueue<int> queue(10, 1);
  queue.Push(1);
  queue.Push(2);
  queue.PushStop();
  queue.Push(3);
  EXPECT_EQ(queue.Next(), 1);
  EXPECT_EQ(queue.Next(), 2);
  EXPECT_EQ(queue.Next(), std::nullopt);
  EXPECT_EQ(queue.Next(), 3);
}

TEST(TaskTest, BlockedTaskDoesNotStarveOthers) {
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  WaitGroup blocked;
  blocked.Add(4);
  for (int i = 0; i < 4; ++i) {
    Go([&] {
      {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return release; });
      }
      blocked.Done();
    });
  }
  // All earlier tasks are blocked; a new one must still run.
  WaitGroup ran;
  ran.Add();
  Go([&] { ran.Done(); });
  ran.Wait();
  {
    std::lock_guard lock(mu);
    // Set under mu, so a task cannot test the predicate, miss the notification and then sleep
    // forever.
    release = true;
  }
  cv.notify_all();
  // The four tasks hold references to this function's locals, so it must outlast them.
  blocked.Wait();
}

}  // namespace
}  // namespace quorin
