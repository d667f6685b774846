// A session over a scripted connection: what happens when the page stops taking messages.
#include "quorin/lib/renderer/bridge/session.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "quorin/lib/core/task.h"
#include "quorin/lib/core/wait_group.h"
#include "quorin/lib/renderer/bridge/test_fakes.h"

namespace quorin::renderer::bridge {
namespace {

using namespace std::chrono_literals;

// Read waits until the connection is ended; Write waits until released, then fails or succeeds.
class ScriptedConnection final : public Connection {
 public:
  ReadResult Read() override {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return ended_; });
    return {ReadResult::Kind::Failed, {}, Error("ended")};
  }
  Error Write(const std::string& text, std::chrono::milliseconds) override {
    std::unique_lock lock(mu_);
    ++writes_started_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    if (fail_) return Error("write tcp: broken pipe");
    written_.push_back(text);
    return {};
  }
  void Close(std::chrono::milliseconds) override {
    std::lock_guard lock(mu_);
    close_frames_++;
  }
  const std::string& RemoteAddress() const override { return address_; }

  void Release(bool fail) {
    std::lock_guard lock(mu_);
    released_ = true;
    fail_ = fail;
    changed_.notify_all();
  }
  void End() {
    std::lock_guard lock(mu_);
    ended_ = true;
    changed_.notify_all();
  }
  bool WaitWriteStarted() {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, 2s, [&] { return writes_started_ > 0; });
  }
  int close_frames() {
    std::lock_guard lock(mu_);
    return close_frames_;
  }

 private:
  const std::string address_ = "127.0.0.1:40000";
  std::mutex mu_;
  std::condition_variable changed_;
  bool ended_ = false;
  bool released_ = false;
  bool fail_ = false;
  int writes_started_ = 0;
  int close_frames_ = 0;
  std::vector<std::string> written_;
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
    session_ = session::newSession(conn_, {"main.basic"}, &ipc_, &events_, std::move(owner));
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

  testing::FakeIPC ipc_;
  testing::FakeEvents events_;
  std::shared_ptr<ScriptedConnection> conn_ = std::make_shared<ScriptedConnection>();
  WaitGroup tasks_;
  std::shared_ptr<session> session_;
  std::function<void()> owner_spawn_;
  std::atomic<int> ended_{0};
};

TEST_F(SessionTest, SenderWaitingOnAFullQueueIsReleasedWhenTheWriterFails) {
  StartReader();
  ASSERT_TRUE(conn_->WaitWriteStarted());  // the writer holds "w" and waits in Write
  EXPECT_TRUE(events_.WaitForCount("quorin:bridge:session:started", 1));
  // The queue already holds "bmain.basic"; fill it up, then one more sender waits.
  for (int i = 0; i < 99; ++i) session_->sendMessage("n" + std::to_string(i));
  auto blocked = std::async(std::launch::async, [this] { session_->sendMessage("one too many"); });
  EXPECT_EQ(blocked.wait_for(50ms), std::future_status::timeout);

  conn_->Release(true);
  EXPECT_EQ(blocked.wait_for(2s), std::future_status::ready);
  EXPECT_TRUE(session_->done());
  // Later senders, and Shutdown, do not wait for the writer that is gone.
  EXPECT_TRUE(ReturnsPromptly([this] {
    for (int i = 0; i < 300; ++i) session_->Callback("c" + std::to_string(i));
    session_->Shutdown();
    session_->Shutdown();
  }));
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
  EXPECT_EQ(conn_->close_frames(), 1);
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(events_.Count("quorin:bridge:session:closed"), 1u);
  EXPECT_EQ(events_.Count("quorin:ready"), 0u);
}

TEST(SessionIdentifierTest, EmptyWithoutConnection) {
  testing::FakeIPC ipc;
  testing::FakeEvents events;
  auto s = session::newSession(nullptr, {}, &ipc, &events, {});
  EXPECT_EQ(s->Identifier(), "");
  EXPECT_EQ(toString(messageType::runtime), "w");
  EXPECT_EQ(toString(messageType::binding), "b");
  EXPECT_EQ(toString(messageType::notify), "n");
  EXPECT_EQ(toString(messageType::callback), "c");
}

}  // namespace
}  // namespace quorin::renderer::bridge
