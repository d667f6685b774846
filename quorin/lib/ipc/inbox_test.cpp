#include "quorin/lib/ipc/inbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quorin::ipc {
namespace {

using namespace std::chrono_literals;
using Batch = std::vector<int>;

TEST(InboxTest, BeforeOpenEverythingWaitsForTheWorkerInOrder) {
  Inbox<int> inbox(10);
  EXPECT_EQ(inbox.Deliver(1), Batch{});
  EXPECT_EQ(inbox.Deliver(2), Batch{});
  inbox.Open();
  EXPECT_EQ(inbox.Next(), Batch({1, 2}));
  // The worker holds the turn: a delivery now waits behind it.
  EXPECT_EQ(inbox.Deliver(3), Batch{});
  inbox.Finish();
  EXPECT_EQ(inbox.Next(), Batch({3}));
  inbox.Finish();
}

TEST(InboxTest, AFreeTurnGoesToTheDeliveryWithWhatIsQueuedFirst) {
  Inbox<int> inbox(10);
  inbox.Open();
  EXPECT_EQ(inbox.Deliver(1), Batch({1}));
  EXPECT_EQ(inbox.Deliver(2), Batch{});  // the turn is still taken
  EXPECT_EQ(inbox.Deliver(3), Batch{});
  inbox.Finish();
  EXPECT_EQ(inbox.Deliver(4), Batch({2, 3, 4}));
  inbox.Finish();
  EXPECT_EQ(inbox.Deliver(5), Batch({5}));
  inbox.Finish();
}

TEST(InboxTest, FinishingWithMessagesQueuedKeepsTheTurnForThem) {
  Inbox<int> inbox(10);
  inbox.Open();
  ASSERT_EQ(inbox.Deliver(1), Batch({1}));
  EXPECT_EQ(inbox.Deliver(2), Batch{});
  EXPECT_EQ(inbox.Deliver(3), Batch{});
  EXPECT_EQ(inbox.FinishOrContinue(), Batch({2, 3}));
  EXPECT_EQ(inbox.Deliver(4), Batch{});  // the turn is still held
  EXPECT_EQ(inbox.FinishOrContinue(), Batch({4}));
  EXPECT_EQ(inbox.FinishOrContinue(), Batch{});  // nothing left: the turn is free
  EXPECT_EQ(inbox.Deliver(5), Batch({5}));
  inbox.Finish();
}

// Whether everything delivered so far has been processed, through each state a message passes.
TEST(InboxTest, AllProcessedOnlyWithAWorkerAndNothingQueuedOrInATurn) {
  Inbox<int> inbox(10);
  EXPECT_FALSE(inbox.AllProcessed()) << "before Open";
  inbox.Open();
  EXPECT_TRUE(inbox.AllProcessed()) << "open and idle";
  ASSERT_EQ(inbox.Deliver(1), Batch({1}));
  EXPECT_FALSE(inbox.AllProcessed()) << "a turn is taken";
  EXPECT_EQ(inbox.Deliver(2), Batch{});
  EXPECT_FALSE(inbox.AllProcessed()) << "a message is queued behind the turn";
  EXPECT_EQ(inbox.FinishOrContinue(), Batch({2}));
  EXPECT_FALSE(inbox.AllProcessed()) << "the queued message is in the turn";
  EXPECT_EQ(inbox.FinishOrContinue(), Batch{});
  EXPECT_TRUE(inbox.AllProcessed()) << "the turn has ended";

  std::thread stopper([&] { inbox.Stop(); });
  EXPECT_EQ(inbox.Next(), std::nullopt);
  stopper.join();
  EXPECT_FALSE(inbox.AllProcessed()) << "after Stop";
}

// A delivery that finds the turn taken waits for it a while (here: long enough for any machine)
// and then processes its own message, rather than leaving it queued for the turn's holder.
TEST(InboxTest, ADeliveryWaitingForABusyTurnTakesItWithItsOwnMessage) {
  Inbox<int> inbox(10, std::chrono::seconds(30));
  inbox.Open();
  ASSERT_EQ(inbox.Deliver(1), Batch({1}));
  std::atomic<bool> delivering{false};
  Batch got;
  std::thread other([&] {
    delivering = true;
    got = inbox.Deliver(2);
  });
  while (!delivering) std::this_thread::yield();
  // Most likely waiting by now; one that comes later finds the turn free, with the same result.
  std::this_thread::sleep_for(20ms);
  inbox.Finish();
  other.join();
  EXPECT_EQ(got, Batch({2}));
  inbox.Finish();
  EXPECT_EQ(inbox.Deliver(3), Batch({3}));  // nothing was left queued
  inbox.Finish();
}

TEST(InboxTest, AFullQueueHoldsTheDeliveringThreadUntilATurnTakesIt) {
  Inbox<int> inbox(2);
  inbox.Open();
  ASSERT_EQ(inbox.Deliver(0), Batch({0}));  // holds the turn
  inbox.Deliver(1);
  inbox.Deliver(2);
  std::atomic<bool> delivered{false};
  std::thread sender([&] {
    inbox.Deliver(3);
    delivered = true;
  });
  std::this_thread::sleep_for(50ms);  // a chance to (wrongly) get through
  EXPECT_FALSE(delivered);
  inbox.Finish();
  EXPECT_EQ(inbox.Next(), Batch({1, 2}));
  sender.join();
  EXPECT_TRUE(delivered);
  inbox.Finish();
  EXPECT_EQ(inbox.Next(), Batch({3}));
  inbox.Finish();
}

TEST(InboxTest, StopIsTakenAfterTheQueuedMessagesAndThenNothingRunsByItself) {
  Inbox<int> inbox(10);
  inbox.Open();
  ASSERT_EQ(inbox.Deliver(1), Batch({1}));
  inbox.Deliver(2);
  std::vector<int> processed;
  std::thread worker([&] {
    while (auto run = inbox.Next()) {
      processed.insert(processed.end(), run->begin(), run->end());
      inbox.Finish();
    }
  });
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    inbox.Stop();
    stopped = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(stopped);  // the turn is still held: the stop waits for it
  inbox.Finish();
  stopper.join();
  worker.join();
  EXPECT_EQ(processed, std::vector<int>({2}));
  EXPECT_EQ(inbox.Deliver(3), Batch{});  // no worker any more: queued for nobody
}

// Many delivering threads and the worker taking turns: every message is processed exactly once,
// one turn at a time, and each thread's messages in the order it delivered them.
TEST(InboxTest, ConcurrentDeliveriesKeepEachThreadsOrder) {
  constexpr int kThreads = 8, kEach = 5000;
  Inbox<int> inbox(100);
  std::atomic<int> inTurn{0};
  std::mutex mu;
  std::map<int, std::vector<int>> seen;  // thread -> its sequence numbers, as processed
  auto process = [&](const Batch& run) {
    EXPECT_EQ(inTurn.fetch_add(1), 0) << "two turns at once";
    {
      std::lock_guard lock(mu);
      for (int m : run) seen[m / kEach].push_back(m % kEach);
    }
    inTurn.fetch_sub(1);
    inbox.Finish();
  };
  inbox.Open();
  std::thread worker([&] {
    while (auto run = inbox.Next()) process(*run);
  });
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        if (auto run = inbox.Deliver(t * kEach + i); !run.empty()) process(run);
      }
    });
  }
  for (auto& sender : senders) sender.join();
  inbox.Stop();
  worker.join();
  ASSERT_EQ(seen.size(), std::size_t{kThreads});
  for (const auto& [thread, numbers] : seen) {
    ASSERT_EQ(numbers.size(), std::size_t{kEach}) << "thread " << thread;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(numbers[i], i) << "thread " << thread;
  }
}

}  // namespace
}  // namespace quorin::ipc
