#include "quorin/lib/renderer/bridge/outbox.h"

#include <gtest/gtest.h>

#include <future>

namespace quorin::renderer::bridge {
namespace {

using namespace std::chrono_literals;
using Batch = std::vector<std::string>;

TEST(OutboxTest, ClaimOnlyWhenIdleAndEmptyAndWhatItCouldNotSendGoesFirst) {
  Outbox box(3);
  ASSERT_TRUE(box.Claim());
  EXPECT_FALSE(box.Claim());  // one writer at a time
  ASSERT_TRUE(box.Push("second"));
  box.Release("first", false);
  EXPECT_FALSE(box.Claim());  // something is queued
  EXPECT_EQ(box.NextBatch(), Batch({"first", "second"}));
  EXPECT_FALSE(box.Claim());  // the writer holds it
  box.Written();

  ASSERT_TRUE(box.Claim());
  box.Release(std::nullopt, true);  // the claimer left part of a write: the writer finishes it
  auto flush = std::async(std::launch::async, [&] { return box.NextBatch(); });
  ASSERT_EQ(flush.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(flush.get(), Batch());
  box.Written();
}

TEST(OutboxTest, BatchInFlightCountsButForTheMessageInHand) {
  Outbox box(2);
  ASSERT_TRUE(box.Push("a"));
  ASSERT_TRUE(box.Push("b"));
  auto third = std::async(std::launch::async, [&] { return box.Push("c"); });
  EXPECT_EQ(third.wait_for(50ms), std::future_status::timeout);  // full

  EXPECT_EQ(box.NextBatch(), Batch({"a", "b"}));  // "b" still counts: room for one
  ASSERT_EQ(third.wait_for(2s), std::future_status::ready);
  EXPECT_TRUE(third.get());
  auto fourth = std::async(std::launch::async, [&] { return box.Push("d"); });
  EXPECT_EQ(fourth.wait_for(50ms), std::future_status::timeout);

  box.Written();
  ASSERT_EQ(fourth.wait_for(2s), std::future_status::ready);
  EXPECT_TRUE(fourth.get());
  EXPECT_EQ(box.NextBatch(), Batch({"c", "d"}));
}

TEST(OutboxTest, CloseReleasesSendersAndTheWriterAndDropsTheRest) {
  Outbox box(1);
  ASSERT_TRUE(box.Push("a"));
  auto waiting = std::async(std::launch::async, [&] { return box.Push("b"); });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
  box.Close();
  ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  EXPECT_EQ(box.NextBatch(), std::nullopt);
  EXPECT_FALSE(box.Claim());

  Outbox claimed(1);
  ASSERT_TRUE(claimed.Claim());
  claimed.Close();
  claimed.Release("late", true);  // a claimer that could not send, finishing after the close
  EXPECT_EQ(claimed.size(), 0u);
  EXPECT_EQ(claimed.NextBatch(), std::nullopt);
}

}  // namespace
}  // namespace quorin::renderer::bridge
