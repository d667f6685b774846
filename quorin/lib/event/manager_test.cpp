/*
 * Runs a real hub against a fake renderer and a capture of the log. HubTest builds both anew for
 * each test, and Calls collects what the listeners receive. Listeners and renderer are called on
 * other tasks, so a test first waits for a number of calls, a number of events or a log line, and
 * only then checks contents. Events emitted before Start stay queued, and most tests subscribe
 * before they start the hub, which settles beforehand which listeners an event will meet.
 */
#include "quorin/lib/event/manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "quorin/testing/fake_binding_manager.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/response_sink.h"
#include "quorin/testing/wait.h"
#include "quorin/lib/logger/log.h"
#include "quorin/testing/log_capture.h"

namespace quorin {
// Readable failure messages for values.
void PrintTo(const Value& value, std::ostream* os) { *os << value.ToText(); }
}  // namespace quorin

namespace quorin::event {
namespace {

using namespace std::chrono_literals;

using testing::LogCapture;

// Counts and records listener calls by listener label. Listeners share its state, so a listener
// task that finishes after the test is still safe.
class Calls {
 public:
  // The function returned holds its own share of the state and a copy of the label, and never
  // refers to this object.
  interfaces::EventCallback Listener(const std::string& label) {
    return [state = state_, label](const List& data) {
      std::lock_guard lock(state->mu);
      state->received[label].push_back(data);
      // Raised under the same lock as the list above, so a total of n means that n calls can
      // already be read through Of.
      ++state->total;
      state->cv.notify_all();
    };
  }
  // The condition is at least n, not exactly n: surplus calls pass here and show only when a test
  // checks what Of returns.
  bool WaitForTotal(int n) {
    return testing::WaitFor(state_->mu, state_->cv, [&] { return state_->total >= n; });
  }
  // Gives a copy taken under the lock, since listener tasks may still be adding calls. A label
  // that was never called gives an empty vector.
  std::vector<List> Of(const std::string& label) const {
    std::lock_guard lock(state_->mu);
    auto it = state_->received.find(label);
    return it == state_->received.end() ? std::vector<List>{} : it->second;
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::map<std::string, std::vector<List>> received;
    int total = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The order of the members matters, as they are destroyed in reverse. The hub goes first and its
// destructor stops the worker while the renderer, held by the hub as a plain pointer, still
// exists. The log capture comes first so that it is there before the hub makes its logger and
// remains until the hub is gone.
class HubTest : public ::testing::Test {
 protected:
  LogCapture logs;
  testing::FakeRenderer renderer;
  Calls calls;
  std::unique_ptr<Manager> hub = NewManager();
};

TEST_F(HubTest, ListenerCountsOverThreeEvents) {
  hub->Once("tick", calls.Listener("once"));
  hub->OnMultiple("tick", calls.Listener("two"), 2);
  hub->OnMultiple("tick", calls.Listener("zero"), 0);
  hub->On("tick", calls.Listener("on"));
  hub->Start(&renderer);
  for (int i = 0; i < 3; ++i) hub->Emit("tick", {i});
  // Three events give one call to "once", two to "two" and three each to "zero" and "on": nine in
  // all.
  ASSERT_TRUE(calls.WaitForTotal(1 + 2 + 3 + 3));
  ASSERT_TRUE(renderer.WaitForEvents(3));

  EXPECT_EQ(calls.Of("once"), (std::vector<List>{{0}}));
  // Each call runs on a task of its own, so they may finish in any order.
  auto two = calls.Of("two");
  std::ranges::sort(two,
                    [](const List& a, const List& b) { return a[0].as_int() < b[0].as_int(); });
  EXPECT_EQ(two, (std::vector<List>{{0}, {1}}));
  EXPECT_EQ(calls.Of("zero").size(), 3u);
  EXPECT_EQ(calls.Of("on").size(), 3u);
  // Expired records stay where they were.
  const auto records = hub->listenersFor("tick");
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 4u);
  // The counter is 0 in all four records, used up in the first two and unlimited in the others, so
  // only the expired flag tells them apart.
  const std::vector<std::pair<std::size_t, bool>> states = {
      {(*records)[0].counter, (*records)[0].expired},
      {(*records)[1].counter, (*records)[1].expired},
      {(*records)[2].counter, (*records)[2].expired},
      {(*records)[3].counter, (*records)[3].expired}};
  EXPECT_EQ(states, (std::vector<std::pair<std::size_t, bool>>{
                        {0, true}, {0, true}, {0, false}, {0, false}}));
}

TEST_F(HubTest, ListenersGetTheDataValuesAsArguments) {
  hub->On("e", calls.Listener("a"));
  hub->On("e", calls.Listener("b"));
  hub->Start(&renderer);
  hub->Emit("e");
  auto page_event = std::make_shared<messages::EventData>();
  page_event->Name = "e";
  page_event->Data = List{1.0, "two"};
  hub->PushEvent(page_event);
  // A record without data (absent rather than an empty list) calls with no arguments too.
  auto bare = std::make_shared<messages::EventData>();
  bare->Name = "e";
  hub->PushEvent(bare);
  ASSERT_TRUE(calls.WaitForTotal(6));
  for (const char* label : {"a", "b"}) {
    SCOPED_TRACE(label);
    auto got = calls.Of(label);
    // Two of the three lists are empty and equal, so sorting by size alone gives one certain
    // order, whichever task finished first.
    std::ranges::sort(got, [](const List& x, const List& y) { return x.size() < y.size(); });
    EXPECT_EQ(got, (std::vector<List>{{}, {}, {1.0, "two"}}));
  }
  // The single worker tells the renderer in queue order, so these can be checked by index. They
  // also show a difference the listeners cannot see: Emit without data sends an empty list, a bare
  // record sends null.
  ASSERT_TRUE(renderer.WaitForEvents(3));
  const auto seen = renderer.events();
  EXPECT_EQ(seen[0].Data, Value(List{}));
  EXPECT_EQ(seen[1].Data, Value(List{1.0, "two"}));
  EXPECT_TRUE(seen[2].Data.is_null());
}

TEST_F(HubTest, EventWithoutListenerIsLoggedAndSentToTheRenderer) {
  hub->Start(&renderer);
  hub->Emit("nobody", {"x", 2});
  ASSERT_TRUE(renderer.WaitForEvents(1));
  EXPECT_EQ(renderer.events()[0].Name, "nobody");
  EXPECT_TRUE(logs.Has(R"(level=debug msg="[Events] Got Event" data="[x 2]" name=nobody)"));
  EXPECT_EQ(hub->listenersFor("nobody"), std::nullopt);
}

// The hub is never started here: subscribing needs no worker.
TEST_F(HubTest, MissingCallbackIsLoggedAndSubscribesNothing) {
  hub->On("a", nullptr);
  hub->Once("b", nullptr);
  hub->OnMultiple("c", nullptr, 3);
  const std::string line = R"(level=error msg="[Events] nil callback bassed to addEventListener")";
  EXPECT_EQ(std::ranges::count(logs.lines(), line), 3);
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(hub->listenersFor(name), std::nullopt) << name;
  // Called after the lines were counted, so whatever it logs cannot disturb the count of three.
  EXPECT_EQ(hub->addEventListener("a", nullptr, 0).message(),
            "nil callback bassed to addEventListener");
}

TEST_F(HubTest, RendererFailureIsLoggedAndListenersStillRun) {
  renderer.set_notify_error(Error("page gone"));
  hub->On("e", calls.Listener("a"));
  hub->Start(&renderer);
  hub->Emit("e");
  ASSERT_TRUE(calls.WaitForTotal(1));
  EXPECT_TRUE(logs.WaitForLine(R"(level=error msg="[Events] page gone")"));
}

// One listener throws a std::exception, whose text is logged, and one an int, which has no text to
// log. Two calls of the third listener show that its neighbours did not stop it and that the
// worker went on to the second event.
TEST_F(HubTest, ThrowingListenerIsLoggedAndTheOthersAndLaterEventsGoOn) {
  hub->On("e", [](const List&) { throw std::runtime_error("listener broke"); });
  hub->On("e", [](const List&) { throw 42; });
  hub->On("e", calls.Listener("after"));
  hub->Start(&renderer);
  hub->Emit("e");
  hub->Emit("e");
  ASSERT_TRUE(calls.WaitForTotal(2));
  EXPECT_TRUE(
      logs.WaitForLine("level=error msg=\"[Events] listener of event 'e' threw: listener broke\""));
  EXPECT_TRUE(logs.WaitForLine(
      "level=error msg=\"[Events] listener of event 'e' threw: an exception that is not a std::exception\""));
}

TEST_F(HubTest, ListenerMaySubscribeAndEmit) {
  hub->Once("first", [&](const List&) {
    // Subscribed before the emit, or the worker could take "second" while nobody listens to it.
    hub->On("second", calls.Listener("inner"));
    hub->Emit("second", {"from listener"});
  });
  hub->Start(&renderer);
  hub->Emit("first");
  ASSERT_TRUE(calls.WaitForTotal(1));
  EXPECT_EQ(calls.Of("inner"), (std::vector<List>{{"from listener"}}));
}

TEST_F(HubTest, FullQueueHoldsTheProducerUntilTheWorkerTakesOne) {
  // Without a worker nothing leaves the queue, so these fill it exactly and the event numbered 100
  // has to wait.
  for (int i = 0; i < 100; ++i) hub->Emit("e", {i});
  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    hub->Emit("e", {100});
    pushed = true;
  });
  // Not a sleep for ordering: the producer must still be waiting after being given the chance.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(pushed);
  EXPECT_EQ(hub->queuedEvents(), 100u);
  // The worker now takes events and makes room. Joining the producer before this would never
  // return.
  hub->Start(&renderer);
  producer.join();
  EXPECT_TRUE(pushed);
  ASSERT_TRUE(renderer.WaitForEvents(101));
  const auto seen = renderer.events();
  for (int i = 0; i < 101; ++i) EXPECT_EQ(seen[i].Data, Value(List{i})) << i;
}

// The renderer's callback keeps the worker inside the event "hold" until release is set, so
// Shutdown meets a worker that is busy.
TEST_F(HubTest, ShutdownWaitsForTheWorkerAndLaterEventsStayQueued) {
  std::mutex mu;
  std::condition_variable cv;
  bool inside = false;
  bool release = false;
  renderer.set_on_notify([&](const messages::EventData&) {
    std::unique_lock lock(mu);
    inside = true;
    cv.notify_all();
    // Gives up after five seconds, so the worker is not held for good if release is never set.
    cv.wait_for(lock, 5s, [&] { return release; });
  });
  hub->On("late", calls.Listener("late"));
  hub->Start(&renderer);
  hub->Emit("hold");
  // Makes sure the worker is already inside the callback. Otherwise the stop signal might reach it
  // before "hold" does.
  ASSERT_TRUE(testing::WaitFor(mu, cv, [&] { return inside; }));

  std::atomic<bool> shut{false};
  std::thread stopper([&] {
    hub->Shutdown();
    shut = true;
  });
  // The stop signal fits in its lane of one, but Shutdown must still wait for the busy worker.
  ASSERT_TRUE(logs.WaitForLine(R"(level=debug msg="[Events] Waiting for main loop to exit")"));
  // Time for a Shutdown that fails to wait to set the flag, so that the next check can catch it.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(shut);
  {
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  stopper.join();
  EXPECT_TRUE(shut);

  renderer.set_on_notify(nullptr);
  hub->Emit("late");
  // The renderer has had one event, "hold", so a second could only be "late". The wait is expected
  // to run out.
  EXPECT_FALSE(renderer.WaitForEvents(2, 200ms));
  EXPECT_TRUE(calls.Of("late").empty());
  EXPECT_EQ(hub->queuedEvents(), 1u);
}

TEST_F(HubTest, LifecycleLogLines) {
  hub->Start(&renderer);
  // Waiting here fixes the order of the lines: Shutdown's first line cannot come before this one.
  ASSERT_TRUE(logs.WaitForLine(R"(level=info msg="[Events] Listening")"));
  hub->Shutdown();
  const auto lines = logs.lines();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       R"(level=info msg="[Events] Starting")",
                       R"(level=info msg="[Events] Listening")",
                       R"(level=debug msg="[Events] Shutting Down")",
                       R"(level=debug msg="[Events] Waiting for main loop to exit")",
                   }));
}

}  // namespace
}  // namespace quorin::event
