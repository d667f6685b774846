// ScriptBatcher against a stand-in main loop: a queue of posted functions, and evaluations during
// whose wait the test may add scripts, post work and run queued functions, as the real main loop
// does inside a wait.

#include "quorin/lib/renderer/script_batcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace quorin::renderer {
namespace {

class ScriptBatcherTest : public ::testing::Test {
 protected:
  // Runs queued functions until none is left, as the loop does (also inside a wait).
  void RunQueued() {
    while (!queue_.empty()) {
      auto f = std::move(queue_.front());
      queue_.pop_front();
      f();
    }
  }
  void PostWork(const std::string& name) {
    batcher_.Post([this, name] { happened_.push_back("work " + name); });
  }

  std::deque<std::function<void()>> queue_;
  std::vector<std::string> happened_;
  // Runs inside the wait of the evaluation of the given text.
  std::function<void(const std::string& script)> duringWait_;
  int depth_ = 0, maxDepth_ = 0;
  ScriptBatcher batcher_{[this](std::function<void()> f) { queue_.push_back(std::move(f)); },
                         [this](const std::string& script) {
                           happened_.push_back("eval " + script);
                           maxDepth_ = std::max(maxDepth_, ++depth_);
                           if (duringWait_) duringWait_(script);
                           --depth_;
                         }};
};

TEST_F(ScriptBatcherTest, ScriptsAddedTogetherRunAsOneGuardedEvaluation) {
  batcher_.Add("a()");
  batcher_.Add("b()");
  batcher_.Add("c()");
  EXPECT_EQ(queue_.size(), 1u);
  RunQueued();
  EXPECT_EQ(happened_, std::vector<std::string>{
                           "eval try{a()}catch(e){}\ntry{b()}catch(e){}\ntry{c()}catch(e){}\n"});
}

TEST_F(ScriptBatcherTest, OtherWorkKeepsItsPlace) {
  batcher_.Add("a");
  PostWork("x");
  batcher_.Add("b");
  batcher_.Add("c");
  PostWork("y");
  RunQueued();
  EXPECT_EQ(happened_, (std::vector<std::string>{"eval a", "work x",
                                                 "eval try{b}catch(e){}\ntry{c}catch(e){}\n",
                                                 "work y"}));
}

// Scripts that arrive while a batch waits are collected by that batch: one more evaluation after
// it, not one nested inside its wait.
TEST_F(ScriptBatcherTest, ScriptsArrivingDuringAWaitFollowWithoutNesting) {
  int added = 1;
  duringWait_ = [&](const std::string&) {
    if (added < 200) batcher_.Add("s" + std::to_string(added++));
    EXPECT_TRUE(queue_.empty());  // nothing for the loop to run inside the wait
    RunQueued();
  };
  batcher_.Add("s0");
  RunQueued();
  ASSERT_EQ(happened_.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(happened_[i], "eval s" + std::to_string(i));
  EXPECT_EQ(maxDepth_, 1);
}

// Work posted while a batch waits: the scripts collected so far run before it, those added after
// run after it, whether the loop runs them inside the wait or after it; none runs twice.
TEST_F(ScriptBatcherTest, WorkPostedDuringAWaitKeepsItsPlace) {
  for (bool runInsideWait : {true, false}) {
    SCOPED_TRACE(runInsideWait ? "run inside the wait" : "run after the wait");
    happened_.clear();
    duringWait_ = [&](const std::string& script) {
      if (script != "a") return;
      batcher_.Add("b");
      PostWork("x");
      batcher_.Add("c");
      if (runInsideWait) RunQueued();
    };
    batcher_.Add("a");
    RunQueued();
    EXPECT_EQ(happened_, (std::vector<std::string>{"eval a", "eval b", "work x", "eval c"}));
    EXPECT_TRUE(queue_.empty());
  }
}

// The batch that took over inside an older batch's wait stays in charge after that wait ends.
TEST_F(ScriptBatcherTest, ALaterBatchTakesOverFromAnOutlivedOne) {
  duringWait_ = [&](const std::string& script) {
    if (script == "a") {
      PostWork("x");
      batcher_.Add("b");
      RunQueued();  // x, then b, which is now the one in charge
    } else if (script == "b") {
      batcher_.Add("c");
    }
  };
  batcher_.Add("a");
  RunQueued();
  batcher_.Add("d");
  RunQueued();
  EXPECT_EQ(happened_, (std::vector<std::string>{"eval a", "work x", "eval b", "eval c", "eval d"}));
  EXPECT_TRUE(queue_.empty());
}

}  // namespace
}  // namespace quorin::renderer
