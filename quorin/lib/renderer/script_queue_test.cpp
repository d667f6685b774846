// ScriptQueue against a stand-in main loop (a queue of posted functions) and a stand-in engine that
// holds each evaluation until the test finishes it.

#include "quorin/lib/renderer/script_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quorin::renderer {
namespace {

using namespace std::chrono_literals;

class ScriptQueueTest : public ::testing::Test {
 protected:
  explicit ScriptQueueTest(ScriptQueue::Limits limits = {2, 100})
      : queue_(
            [this](std::function<void()> f) {
              std::lock_guard lock(mu_);
              posted_.push_back(std::move(f));
            },
            [this](const std::string& text, bool stylesheet, std::function<void()> done) {
              evaluated_.push_back((stylesheet ? "css " : "eval ") + text);
              if (finishAtOnce_) {
                done();
              } else {
                inEngine_.push_back(std::move(done));
              }
            },
            limits) {
    queue_.SetMainThread(std::this_thread::get_id());
  }

  // Runs the posted functions, as the main loop does.
  void RunPosted() {
    for (;;) {
      std::function<void()> f;
      {
        std::lock_guard lock(mu_);
        if (posted_.empty()) return;
        f = std::move(posted_.front());
        posted_.pop_front();
      }
      f();
    }
  }
  // The engine reports its oldest evaluation finished.
  void FinishOldest() {
    ASSERT_FALSE(inEngine_.empty());
    auto done = std::move(inEngine_.front());
    inEngine_.pop_front();
    done();
  }

  std::mutex mu_;
  std::deque<std::function<void()>> posted_;
  std::vector<std::string> evaluated_;
  std::deque<std::function<void()>> inEngine_;
  bool finishAtOnce_ = false;
  ScriptQueue queue_;
};

TEST_F(ScriptQueueTest, BatchableScriptsShareAnEvaluationOthersGoAloneInOrder) {
  queue_.AddBatchable("a()");
  queue_.AddBatchable("b()");
  queue_.Add("x()");
  queue_.AddStylesheet("p{}");
  queue_.AddBatchable("c()");
  RunPosted();
  // Two in the engine; the rest waits for room.
  EXPECT_EQ(evaluated_, (std::vector<std::string>{"eval try{a()}catch(e){}\ntry{b()}catch(e){}\n",
                                                  "eval x()"}));
  FinishOldest();
  FinishOldest();
  FinishOldest();
  EXPECT_EQ(evaluated_, (std::vector<std::string>{"eval try{a()}catch(e){}\ntry{b()}catch(e){}\n",
                                                  "eval x()", "css p{}", "eval c()"}));
}

// While the engine is busy, what arrives collects into one evaluation that follows.
TEST_F(ScriptQueueTest, ScriptsArrivingWhileTheEngineIsFullGoTogether) {
  queue_.Add("1");
  queue_.Add("2");
  RunPosted();
  for (int i = 0; i < 50; ++i) queue_.AddBatchable("s" + std::to_string(i));
  RunPosted();
  EXPECT_EQ(evaluated_.size(), 2u);
  FinishOldest();
  ASSERT_EQ(evaluated_.size(), 3u);
  EXPECT_EQ(evaluated_[2].rfind("eval try{s0}catch(e){}\n", 0), 0u);
  EXPECT_NE(evaluated_[2].find("try{s49}catch(e){}"), std::string::npos);
}

// One evaluation takes scripts up to its size, in order; a longer script goes alone.
class ScriptQueueBatchSizeTest : public ScriptQueueTest {
 protected:
  ScriptQueueBatchSizeTest() : ScriptQueueTest({1, 1000, 8}) {}
};

TEST_F(ScriptQueueBatchSizeTest, AnEvaluationHoldsScriptsUpToItsSize) {
  queue_.Add("0");
  RunPosted();
  for (const char* script : {"aaa", "bbb", "cc", "ddd", "eeeeeeeeeeee", "f"}) {
    queue_.AddBatchable(script);
  }
  RunPosted();
  for (int i = 0; i < 4; ++i) FinishOldest();
  EXPECT_EQ(evaluated_,
            (std::vector<std::string>{
                "eval 0", "eval try{aaa}catch(e){}\ntry{bbb}catch(e){}\ntry{cc}catch(e){}\n",
                "eval ddd", "eval eeeeeeeeeeee", "eval f"}));
}

// An engine that finishes inside the call (no page) does not nest the queue in itself.
TEST_F(ScriptQueueTest, EvaluationsFinishedAtOnceRunAllWithoutNesting) {
  finishAtOnce_ = true;
  for (int i = 0; i < 10000; ++i) queue_.Add(std::to_string(i));
  RunPosted();
  ASSERT_EQ(evaluated_.size(), 10000u);
  EXPECT_EQ(evaluated_.back(), "eval 9999");
}

TEST_F(ScriptQueueTest, DropForgetsWhatWaitsNotWhatTheEngineHolds) {
  queue_.Add("old1");
  queue_.Add("old2");
  RunPosted();
  queue_.Add("old3");
  queue_.Drop();
  queue_.Add("new");
  RunPosted();
  FinishOldest();
  RunPosted();
  EXPECT_EQ(evaluated_, (std::vector<std::string>{"eval old1", "eval old2", "eval new"}));
}

class ScriptQueueBudgetTest : public ScriptQueueTest {
 protected:
  ScriptQueueBudgetTest() : ScriptQueueTest({1, 100}) {}
};

// A page that takes no scripts: a task's Add waits once the budget is used, and goes on when the
// engine makes room, or when the window ends. The main thread never waits.
TEST_F(ScriptQueueBudgetTest, AddWaitsForRoomOffTheMainThreadOnly) {
  queue_.Add("busy");
  RunPosted();                        // in the engine, which does not finish it
  queue_.Add(std::string(150, 'm'));  // the main thread goes past the budget
  std::atomic<bool> added = false;
  std::thread task([&] {
    queue_.Add("t");
    added = true;
  });
  std::this_thread::sleep_for(50ms);  // long enough to see it would wait
  EXPECT_FALSE(added);
  FinishOldest();  // the long script goes to the engine: room again
  for (int i = 0; i < 200 && !added; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(added);
  task.join();

  queue_.Add(std::string(150, 'n'));
  std::thread late([&] { queue_.Add("late"); });
  queue_.Close();
  late.join();  // returns: nothing waits on a window that has ended
  RunPosted();
  EXPECT_EQ(evaluated_.size(), 2u);
}

// Once the page is known not to respond, a full queue drops instead of holding its callers up;
// the first drop is told once. A page that answers again makes callers wait again.
TEST_F(ScriptQueueBudgetTest, AStuckPageMakesAFullQueueDropInsteadOfWait) {
  int told = 0;
  queue_.OnFirstDrop([&] { ++told; });
  queue_.Add("busy");
  RunPosted();
  queue_.Add(std::string(150, 'm'));
  // Waiting for room, or (if it comes later) finding the page stuck: dropped either way.
  std::thread waiting([&] { queue_.Add("waited"); });
  queue_.SetPageStuck(true);
  waiting.join();
  std::thread([&] {
    queue_.Add("dropped 1");
    queue_.Add("dropped 2");
  }).join();
  EXPECT_EQ(told, 1);
  queue_.SetPageStuck(false);
  FinishOldest();
  RunPosted();
  FinishOldest();
  RunPosted();
  EXPECT_EQ(evaluated_, (std::vector<std::string>{"eval busy", "eval " + std::string(150, 'm')}));
}

}  // namespace
}  // namespace quorin::renderer
