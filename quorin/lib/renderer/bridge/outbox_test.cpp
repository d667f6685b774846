#include "quorin/lib/renderer/bridge/outbox.h"

#include <gtest/gtest.h>

#include <future>

namespace quorin::renderer::bridge {
namespace {

using namespace std::chrono_literals;
using Batch = std::vector<std::string>;
constexpr auto kAnswer = Outbox::Kind::answer;
constexpr auto kEvent = Outbox::Kind::event;

TEST(OutboxTest, ClaimOnlyWhenIdleAndEmptyAndWhatItCouldNotSendGoesFirst) {
  Outbox box;
  ASSERT_TRUE(box.Claim());
  EXPECT_FALSE(box.Claim());  // one writer at a time
  ASSERT_TRUE(box.Push("second", kAnswer));
  box.Release("first", kAnswer, 0);
  EXPECT_FALSE(box.Claim());  // something is queued
  EXPECT_EQ(box.NextBatch(), Batch({"first", "second"}));
  EXPECT_FALSE(box.Claim());  // the writer holds it
  box.Written();

  ASSERT_TRUE(box.Claim());
  // The claimer left part of a write: the writer finishes it, and it is charged until then.
  box.Release(std::nullopt, kEvent, 1000);
  EXPECT_EQ(box.bytes(), 1000u);
  EXPECT_EQ(box.event_bytes(), 1000u);
  auto flush = std::async(std::launch::async, [&] { return box.NextBatch(); });
  ASSERT_EQ(flush.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(flush.get(), Batch());
  box.Written();
  EXPECT_EQ(box.bytes(), 0u);
  EXPECT_EQ(box.event_bytes(), 0u);
}

// Each message costs its bytes and 64 more; a batch is charged until it is written.
TEST(OutboxTest, BytesAreChargedFromQueuingUntilWrittenEventsAlsoOnTheirOwn) {
  Outbox box;
  ASSERT_TRUE(box.Push(std::string(1000, 'a'), kAnswer));
  ASSERT_TRUE(box.Push(std::string(100, 'n'), kEvent));
  EXPECT_EQ(box.bytes(), 1228u);
  EXPECT_EQ(box.event_bytes(), 164u);

  ASSERT_EQ(box.NextBatch()->size(), 2u);
  ASSERT_TRUE(box.Push("c", kAnswer));  // queued behind the batch being written
  EXPECT_EQ(box.bytes(), 1293u);
  box.Written();
  EXPECT_EQ(box.bytes(), 65u);
  EXPECT_EQ(box.event_bytes(), 0u);

  // A claimer's unsent message is charged once it is queued.
  ASSERT_EQ(box.NextBatch()->size(), 1u);
  box.Written();
  ASSERT_TRUE(box.Claim());
  box.Release("n", kEvent, 0);
  EXPECT_EQ(box.bytes(), 65u);
  EXPECT_EQ(box.event_bytes(), 65u);
}

TEST(OutboxTest, CloseReleasesTheWriterAndDropsTheRest) {
  Outbox box;
  ASSERT_TRUE(box.Push("a", kAnswer));
  auto batch = box.NextBatch();  // being written while the outbox closes
  ASSERT_TRUE(box.Push("b", kEvent));
  box.Close();
  EXPECT_FALSE(box.Push("c", kAnswer));
  EXPECT_EQ(box.size(), 0u);
  EXPECT_EQ(box.bytes(), 65u);  // the batch still in the writer's hands
  EXPECT_EQ(box.event_bytes(), 0u);
  box.Written();
  EXPECT_EQ(box.bytes(), 0u);
  EXPECT_EQ(box.NextBatch(), std::nullopt);
  EXPECT_FALSE(box.Claim());

  Outbox idle;
  auto waiting = std::async(std::launch::async, [&] { return idle.NextBatch(); });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
  idle.Close();
  ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(waiting.get(), std::nullopt);

  Outbox claimed;
  ASSERT_TRUE(claimed.Claim());
  claimed.Close();
  claimed.Release("late", kAnswer,
                  1000);  // a claimer that could not send, finishing after the close
  EXPECT_EQ(claimed.size(), 0u);
  EXPECT_EQ(claimed.bytes(), 0u);
  EXPECT_EQ(claimed.NextBatch(), std::nullopt);
}

}  // namespace
}  // namespace quorin::renderer::bridge
