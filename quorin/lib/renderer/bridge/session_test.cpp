// A session over a scripted connection: what happens when the page stops taking messages.
#include "quorin/lib/renderer/bridge/session.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "quorin/assets/assets.h"
#include "quorin/lib/core/task.h"
#include "quorin/lib/core/wait_group.h"
#include "quorin/lib/logger/log.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_ipc_manager.h"
#include "quorin/testing/ipc_answers.h"
#include "quorin/testing/log_capture.h"

namespace quorin::renderer::bridge {
namespace {

using namespace std::chrono_literals;

// Read hands out the messages the test feeds, and otherwise waits until the connection is ended;
// a message fed as still to come is first put to the session's admission, as a socket's reader
// does with a message whose payload is not all in. Write waits until released, then fails or
// succeeds.
class ScriptedConnection final : public Connection {
 public:
  ReadResult Read() override {
    std::unique_lock lock(mu_);
    ++reads_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return ended_ || !inbox_.empty(); });
    if (inbox_.empty()) return {ReadResult::Kind::Failed, {}, Error("ended")};
    auto [text, to_come] = std::move(inbox_.front());
    inbox_.pop_front();
    lock.unlock();
    if (to_come && admission_ && !admission_(text.size())) {
      return {ReadResult::Kind::Failed, {}, Error("the session has ended")};
    }
    return {ReadResult::Kind::Message, std::move(text), {}};
  }
  void SetAdmission(Admission admission) override { admission_ = std::move(admission); }
  Error Write(const std::string& text, std::chrono::milliseconds) override {
    std::unique_lock lock(mu_);
    ++writes_started_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    if (fail_) return Error(fail_text_);
    written_.push_back(text);
    changed_.notify_all();
    return {};
  }
  void Close(std::chrono::milliseconds, std::uint16_t code, std::string_view reason) override {
    std::lock_guard lock(mu_);
    close_frames_.push_back(std::to_string(code) + " " + std::string(reason));
    ended_ = true;  // as when the page answers the close frame
    changed_.notify_all();
  }
  const std::string& RemoteAddress() const override { return address_; }

  void Release(bool fail, std::string fail_text = "write tcp: broken pipe") {
    std::lock_guard lock(mu_);
    released_ = true;
    fail_ = fail;
    fail_text_ = std::move(fail_text);
    changed_.notify_all();
  }
  void End() {
    std::lock_guard lock(mu_);
    ended_ = true;
    changed_.notify_all();
  }
  void Feed(std::string text, bool to_come = false) {
    std::lock_guard lock(mu_);
    inbox_.emplace_back(std::move(text), to_come);
    changed_.notify_all();
  }
  bool WaitWriteStarted() {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, 2s, [&] { return writes_started_ > 0; });
  }
  // Eventually within `timeout`: the reader has taken every message fed and waits in Read again.
  bool WaitReaderWaiting(int reads, std::chrono::milliseconds timeout = 2s) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, timeout, [&] { return reads_ >= reads && inbox_.empty(); });
  }
  bool WaitWritten(std::size_t count) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, 5s, [&] { return written_.size() >= count; });
  }
  std::vector<std::string> close_frames() {
    std::lock_guard lock(mu_);
    return close_frames_;
  }
  int reads() {
    std::lock_guard lock(mu_);
    return reads_;
  }

 private:
  const std::string address_ = "127.0.0.1:40000";
  std::mutex mu_;
  std::condition_variable changed_;
  bool ended_ = false;
  bool released_ = false;
  bool fail_ = false;
  std::string fail_text_;
  int writes_started_ = 0;
  int reads_ = 0;
  std::deque<std::pair<std::string, bool>> inbox_;  // a message, and whether it is still to come
  Admission admission_;
  std::vector<std::string> close_frames_;
  std::vector<std::string> written_;
};

using LogLines = quorin::testing::LogCapture;

// The one warning a session closed for a broken limit writes, as far as it is fixed.
std::string Warning(const std::string& message) {
  return "level=warning msg=\"[BridgeSession] " + message + "\"";
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ipc_.answer = quorin::testing::EchoCalls(ipc_);
    events_.deliver = true;
    Create();
  }

  void Create() {
    session::Owner owner{
        [this](std::function<void()> task) {
          tasks_.Add();
          Go([this, task = std::move(task)] {
            task();
            tasks_.Done();
          });
        },
        [this] {
          tasks_.Add();
          return std::shared_ptr<void>(this, [](SessionTest* test) { test->tasks_.Done(); });
        },
        [this](const std::shared_ptr<session>&) { ended_.fetch_add(1); },
    };
    session_ =
        session::newSession(conn_, {"main.basic"}, &ipc_, &events_, std::move(owner), limits_);
    auto s = session_;
    owner_spawn_ = [s] { s->start(false); };
  }

  void TearDown() override {
    conn_->Release(false);
    conn_->End();
    tasks_.Wait();
  }

  void StartReader() {
    tasks_.Add();
    Go([this, run = owner_spawn_] {
      run();
      tasks_.Done();
    });
  }

  // Runs `fn` on a thread of its own and tells whether it returned within two seconds.
  static bool ReturnsPromptly(std::function<void()> fn) {
    auto done = std::async(std::launch::async, std::move(fn));
    return done.wait_for(2s) == std::future_status::ready;
  }

  // The runtime script and the binding are queued first; they count too.
  static std::size_t Greeting() {
    return Outbox::Cost("w" + std::string(assets::RuntimeJS())) + Outbox::Cost("bmain.basic");
  }

  LogLines log_;  // before the session, so that it outlives it
  SessionLimits limits_;
  quorin::testing::FakeIPCManager ipc_;
  quorin::testing::FakeEventManager events_;
  std::shared_ptr<ScriptedConnection> conn_ = std::make_shared<ScriptedConnection>();
  WaitGroup tasks_;
  std::shared_ptr<session> session_;
  std::function<void()> owner_spawn_;
  std::atomic<int> ended_{0};
};

TEST_F(SessionTest, SendersNeverWaitAndAreReleasedWhenTheWriterFails) {
  StartReader();
  ASSERT_TRUE(conn_->WaitWriteStarted());  // the writer holds "w" and waits in Write
  EXPECT_TRUE(events_.WaitForCount("quorin:bridge:session:started", 1));
  EXPECT_TRUE(ReturnsPromptly([this] {
    for (int i = 0; i < 300; ++i) session_->Callback("c" + std::to_string(i));
  }));
  EXPECT_FALSE(session_->done());

  conn_->Release(true);
  conn_->End();
  tasks_.Wait();
  EXPECT_TRUE(session_->done());
  EXPECT_EQ(conn_->close_frames(), std::vector<std::string>{});  // the connection is gone
  // Later senders, and Shutdown, do not wait for the writer that is gone.
  EXPECT_TRUE(ReturnsPromptly([this] {
    for (int i = 0; i < 300; ++i) session_->Callback("c" + std::to_string(i));
    session_->Shutdown();
    session_->Shutdown();
  }));
}

// The page sends calls while it takes nothing: the reader stops once their answers fill the
// budget, and reads on once they have gone out. Nothing is dropped.
TEST_F(SessionTest, ReaderPausesWhileTheSessionHoldsItsBudget) {
  const std::string call = R"({"type":"call","x":")" + std::string(10000, 'x') + "\"}";
  const std::size_t answer = Outbox::Cost("cecho:" + call);
  limits_.budget = Greeting() + 5 * answer + 10;  // room for six answers, not seven
  Create();
  StartReader();
  ASSERT_TRUE(conn_->WaitWriteStarted());
  for (int i = 0; i < 20; ++i) conn_->Feed(call);
  // Six calls are read (the sixth finds room left by five), then the reader waits.
  EXPECT_TRUE(ipc_.WaitForMessages(6));
  EXPECT_FALSE(ipc_.WaitForMessages(7, 200ms));

  conn_->Release(false);  // the page reads again
  EXPECT_TRUE(ipc_.WaitForMessages(20));
  EXPECT_TRUE(conn_->WaitWritten(2 + 20));  // the greeting, then every answer
  EXPECT_TRUE(conn_->WaitReaderWaiting(21));
}

// A message whose charge alone passes the budget waits until the session holds nothing, then is
// served; the next one likewise. Neither stalls.
TEST_F(SessionTest, AMessageLargerThanTheBudgetIsServedAlone) {
  const std::string call = R"({"type":"call","x":")" + std::string(20000, 'x') + "\"}";
  limits_.budget = Greeting() + 1024;
  ASSERT_GT(session::HeldCost(call.size()), limits_.budget);
  Create();
  StartReader();
  ASSERT_TRUE(conn_->WaitWriteStarted());  // the greeting is held while the page takes nothing
  for (int i = 0; i < 3; ++i) conn_->Feed(call, true);
  EXPECT_FALSE(ipc_.WaitForMessages(1, 200ms));

  conn_->Release(false);
  EXPECT_TRUE(ipc_.WaitForMessages(3));
  EXPECT_TRUE(conn_->WaitWritten(2 + 3));
  EXPECT_TRUE(conn_->WaitReaderWaiting(4));
  EXPECT_FALSE(session_->done());
}

// A call that waits for a later page message while it holds the budget: the message that would
// release it needs more room than is left, and is read over the budget after a while rather
// than never. Every call is answered.
TEST_F(SessionTest, CallsWaitingForALaterMessageDoNotHoldItBackForEver) {
  const std::string held = R"({"type":"call","hold":")" + std::string(20000, 'h') + "\"}";
  const std::string big = R"({"type":"call","x":")" + std::string(20000, 'x') + "\"}";
  limits_.budget = session::HeldCost(held.size()) + session::HeldCost(big.size()) / 2;
  limits_.runningCalls = 100ms;
  Create();
  conn_->Release(false);  // the page reads everything
  StartReader();
  conn_->Feed(held, true);
  conn_->Feed(big, true);
  conn_->Feed(R"({"type":"event","release":true})");
  EXPECT_TRUE(ipc_.WaitForMessages(3));
  EXPECT_TRUE(conn_->WaitWritten(2 + 2));  // the greeting, the echo and "released"
  EXPECT_EQ(log_.With("reading on past the budget").size(), 1u);
  EXPECT_FALSE(session_->done());
}

// Calls that never return while the page goes on calling: one message at a time, holding one
// budget more at most, goes past the budget; then the reader waits until calls end.
TEST_F(SessionTest, WhatGoesPastTheBudgetHoldsOneBudgetMoreAtMost) {
  const std::string held = R"({"type":"call","hold":")" + std::string(20000, 'h') + "\"}";
  limits_.budget = session::HeldCost(held.size());
  limits_.runningCalls = 50ms;
  Create();
  conn_->Release(false);
  StartReader();
  for (int i = 0; i < 5; ++i) conn_->Feed(held, true);
  // The first fits, the second goes past the budget, the third waits.
  EXPECT_TRUE(ipc_.WaitForMessages(2));
  EXPECT_FALSE(ipc_.WaitForMessages(3, 500ms));
  EXPECT_EQ(log_.With("reading on past the budget").size(), 1u);

  ipc_.ReleaseHeld();  // the calls return: the reader goes on, within the budget again
  EXPECT_TRUE(ipc_.WaitForMessages(3));
  ipc_.ReleaseHeld();
  EXPECT_TRUE(ipc_.WaitForMessages(5));
  ipc_.ReleaseHeld();
  EXPECT_TRUE(conn_->WaitWritten(2 + 5));
}

TEST_F(SessionTest, EventsPastTheBudgetCloseTheSessionWithPolicyViolation) {
  limits_.budget = 4096;  // the greeting alone is more: the reader never reads here
  Create();
  StartReader();
  ASSERT_TRUE(conn_->WaitWriteStarted());
  // Answers do not count against the events' share, events do.
  for (int i = 0; i < 10; ++i) session_->Callback(std::string(1000, 'a'));
  session_->evalJS(std::string(5000, 'e'), messageType::notify);  // alone, larger than the budget
  EXPECT_FALSE(session_->done());
  session_->evalJS("e", messageType::notify);
  EXPECT_TRUE(session_->done());

  conn_->Release(false);  // the writer finishes what it holds, then sends the close frame
  tasks_.Wait();
  EXPECT_EQ(
      conn_->close_frames(),
      std::vector<std::string>{"1008 events waiting for the page passed the session's budget"});
  EXPECT_EQ(events_.Count("quorin:bridge:session:closed"), 1u);
  const auto warnings = log_.With("Closing session");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(
      warnings[0].find(Warning("Closing session 127.0.0.1:40000: events waiting for the page would "
                               "pass its budget of 4096 bytes")),
      std::string::npos)
      << warnings[0];
}

TEST_F(SessionTest, WriteThatStallsClosesTheSessionWithPolicyViolation) {
  StartReader();
  ASSERT_TRUE(conn_->WaitWriteStarted());
  conn_->Release(true, std::string(kStalledWrite));
  tasks_.Wait();
  EXPECT_TRUE(session_->done());
  EXPECT_EQ(conn_->close_frames(), std::vector<std::string>{"1008 the page stopped reading"});
  EXPECT_EQ(ended_, 1);
  const auto warnings = log_.With("Closing session");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(
                Warning("Closing session 127.0.0.1:40000: the page has taken nothing for 30 s")),
            std::string::npos)
      << warnings[0];
}

TEST_F(SessionTest, ShutdownStopsTheWriterWhichSendsACloseFrame) {
  conn_->Release(false);
  StartReader();
  EXPECT_TRUE(events_.WaitForCount("quorin:bridge:session:started", 1));
  EXPECT_TRUE(ReturnsPromptly([this] { session_->Shutdown(); }));
  EXPECT_TRUE(session_->done());
  // The writer ends by sending a close frame; the reader ends when the connection does.
  conn_->End();
  tasks_.Wait();
  EXPECT_EQ(conn_->close_frames(), std::vector<std::string>{"1000 "});
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(events_.Count("quorin:bridge:session:closed"), 1u);
  EXPECT_EQ(events_.Count("quorin:ready"), 0u);
}

TEST(SessionIdentifierTest, EmptyWithoutConnection) {
  quorin::testing::FakeIPCManager ipc;
  quorin::testing::FakeEventManager events;
  auto s = session::newSession(nullptr, {}, &ipc, &events, {});
  EXPECT_EQ(s->Identifier(), "");
  EXPECT_EQ(toString(messageType::runtime), "w");
  EXPECT_EQ(toString(messageType::binding), "b");
  EXPECT_EQ(toString(messageType::notify), "n");
  EXPECT_EQ(toString(messageType::callback), "c");
}

}  // namespace
}  // namespace quorin::renderer::bridge
