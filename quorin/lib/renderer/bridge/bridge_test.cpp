// The bridge end to end: real WebSocket clients against the real server, with fakes for the
// dispatcher and the event hub.
#include "quorin/lib/renderer/bridge/bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "quorin/assets/assets.h"
#include "quorin/config/config.h"
#include "quorin/lib/logger/log.h"
#include "quorin/lib/renderer/bridge/page_files.h"
#include "quorin/lib/renderer/bridge/test_client.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_ipc_manager.h"
#include "quorin/testing/ipc_answers.h"
#include "quorin/testing/log_capture.h"

namespace quorin::renderer::bridge {
namespace {

using namespace std::chrono_literals;
using quorin::testing::FakeEventManager;
using quorin::testing::FakeIPCManager;
using testing::WsClient;

// The "n" message for an event whose one datum is the text `value` (a peer address here).
std::string NotifyOne(const std::string& name, const std::string& value) {
  return "nwindow.quorin._.Notify('" + name + "',\"[\\\"" + value + "\\\"]\")";
}

// Runs the real bridge on a thread of its own, between a fake dispatcher and a fake event hub. A
// test that needs a special environment sets the variable before Start, because Run reads the
// limits before the server starts.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each call is answered with "echo:" followed by the call's own text, which lets a test tell
    // from the result which call it belongs to.
    ipc_.answer = quorin::testing::EchoCalls(ipc_);
    events_.deliver = true;
    // Port 0 lets the system pick a free port, so tests do not collide with each other or with a
    // running bridge. The clients learn the real one from Port().
    setenv("QUORIN_BRIDGE_ADDRESS", "127.0.0.1:0", 1);
    // Clears whatever the calling shell or an earlier test left behind, so that each test starts
    // from the default origins, budget and stall deadline.
    unsetenv("QUORIN_BRIDGE_ORIGINS");
    unsetenv("QUORIN_BRIDGE_SESSION_BUDGET");
    unsetenv("QUORIN_BRIDGE_STALL_SECONDS");
  }

  void TearDown() override {
    // A test that has already joined the runner skips this part. It has to: such a test may also
    // have taken the result with get(), after which the future can no longer be waited on.
    if (runner_.joinable()) {
      bridge_.Close();
      ASSERT_TRUE(WaitRunReturned()) << "Run did not return after Close";
    }
    // The environment belongs to the whole process, so a value left here would carry over into
    // tests that run later.
    unsetenv("QUORIN_BRIDGE_ORIGINS");
    unsetenv("QUORIN_BRIDGE_SESSION_BUDGET");
    unsetenv("QUORIN_BRIDGE_STALL_SECONDS");
  }

  // Brings the bridge up and returns once it listens. A failed ASSERT leaves only this function,
  // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE; otherwise the test would go on
  // without a server.
  void Start(std::vector<std::string> bindings = {}, interfaces::AppConfig* config = nullptr) {
    // Bindings go in before the runner thread exists, because the bridge's binding cache may be
    // written before Run only.
    for (const auto& name : bindings) bridge_.NewBinding(name);
    // An Error tests true when it holds an error, so ASSERT_FALSE here means that initialising
    // succeeded.
    ASSERT_FALSE(bridge_.Initialise(config, &ipc_, &events_));
    events_.Start(&bridge_);
    // Run blocks until Close, hence the separate thread. Its error text goes through the promise,
    // and an empty text stands for a normal end.
    runner_ = std::thread([this] {
      auto result = bridge_.Run();
      run_result_.set_value(result.message());
    });
    // Port() stays 0 until the server listens, so it is polled, for at most five seconds.
    // Connecting earlier would have no port to aim at.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (bridge_.Port() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    ASSERT_NE(bridge_.Port(), 0);
  }

  // Either returns true with the runner joined or ends the process; it does not return false.
  // Waiting leaves the result in the future, so the text can still be fetched afterwards.
  bool WaitRunReturned(std::chrono::seconds timeout = 10s) {
    if (run_future_.wait_for(timeout) != std::future_status::ready) {
      runner_.detach();
      std::abort();  // a hung Run would otherwise hang the whole test binary
    }
    // Setting the promise is the last thing the runner does, so this join has next to nothing left
    // to wait for.
    runner_.join();
    return true;
  }

  // Reads the messages every new session gets, given that it is not the first.
  void ExpectGreeting(WsClient& client, const std::vector<std::string>& bindings, bool first) {
    // Each Read takes the next message in arrival order, so these lines check the sequence as well
    // as the content: "w" with the runtime, one "b" per binding, then the "n" events.
    EXPECT_EQ(client.Read(), "w" + std::string(assets::RuntimeJS()));
    for (const auto& name : bindings) EXPECT_EQ(client.Read(), "b" + name);
    // The client's local address is the peer address the server sees, and that is the text by
    // which a session is announced.
    EXPECT_EQ(client.Read(), NotifyOne("quorin:bridge:session:started", client.LocalAddress()));
    if (first) {
      EXPECT_EQ(client.Read(), "nwindow.quorin._.Notify('quorin:ready',\"[]\")");
    }
  }

  // Gives null when the connection fails, so callers check the pointer. Pass true for the first
  // session only. Sessions opened earlier also receive this one's started event, which the test
  // must read before it expects anything else there.
  std::unique_ptr<WsClient> Greeted(bool first) {
    auto client = WsClient::Connect(bridge_.Port());
    if (client) ExpectGreeting(*client, {}, first);
    return client;
  }

  // Members are destroyed in reverse order, so the bridge goes before the two fakes whose
  // addresses it was given. The runner must be joined by then, since destroying a joinable
  // std::thread terminates the process.
  FakeIPCManager ipc_;
  FakeEventManager events_;
  Bridge bridge_;
  std::thread runner_;
  std::promise<std::string> run_result_;
  // Initialised from the promise, so it must stay declared after it.
  std::future<std::string> run_future_ = run_result_.get_future();
};

TEST_F(BridgeTest, NewSessionGetsRuntimeThenBindingsInOrderThenStartedAndReady) {
  // The names are deliberately in neither ascending nor descending order, so the reads below pass
  // only if the order of registration is kept.
  ASSERT_NO_FATAL_FAILURE(Start({"main.basic", "main.Greeter.Hello", "main.alpha"}));
  auto client = WsClient::Connect(bridge_.Port());
  ASSERT_TRUE(client);
  EXPECT_EQ(client->Read(), "w" + std::string(assets::RuntimeJS()));
  EXPECT_EQ(client->Read(), "bmain.basic");
  EXPECT_EQ(client->Read(), "bmain.Greeter.Hello");
  EXPECT_EQ(client->Read(), "bmain.alpha");
  EXPECT_EQ(client->Read(), NotifyOne("quorin:bridge:session:started", client->LocalAddress()));
  EXPECT_EQ(client->Read(), "nwindow.quorin._.Notify('quorin:ready',\"[]\")");
  EXPECT_TRUE(events_.WaitFor("quorin:bridge:session:started", client->LocalAddress()));
  // The bridge has handed itself to the dispatcher as its renderer by the time a session is up.
  EXPECT_EQ(ipc_.renderer(), &bridge_);
}

TEST_F(BridgeTest, SecondSessionIsAnnouncedToBothButNotReadyAgain) {
  ASSERT_NO_FATAL_FAILURE(Start({"main.basic"}));
  auto first = WsClient::Connect(bridge_.Port());
  ASSERT_TRUE(first);
  ExpectGreeting(*first, {"main.basic"}, true);

  auto second = WsClient::Connect(bridge_.Port());
  ASSERT_TRUE(second);
  ExpectGreeting(*second, {"main.basic"}, false);
  // The first page hears of the second one, under the second one's address.
  EXPECT_EQ(first->Read(), NotifyOne("quorin:bridge:session:started", second->LocalAddress()));

  // Whatever comes next on either session must be the probe, not a second "quorin:ready".
  events_.Emit("probe");
  EXPECT_EQ(second->Read(), "nwindow.quorin._.Notify('probe',\"[]\")");
  EXPECT_EQ(first->Read(), "nwindow.quorin._.Notify('probe',\"[]\")");
  // Counts at the hub as well, since the reads above show only what was sent to the pages.
  EXPECT_EQ(events_.Count("quorin:ready"), 1u);
}

TEST_F(BridgeTest, CallResultGoesOnlyToTheCallingSession) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto caller = Greeted(true);
  auto other = Greeted(false);
  ASSERT_TRUE(caller && other);
  EXPECT_TRUE(caller->Read());  // the other's session-started event

  const std::string call =
      R"({"type":"call","callbackID":"main.basic-1","payload":{"bindingName":"main.basic","data":"[]"}})";
  ASSERT_TRUE(caller->Send(call));
  // The leading "c" marks a call result; the rest is the fake's answer, "echo:" plus the call.
  EXPECT_EQ(caller->Read(), "cecho:" + call);
  ASSERT_TRUE(ipc_.WaitForMessages(1));
  // The dispatcher receives the page's text unchanged, with the JSON not rewritten on the way.
  EXPECT_EQ(ipc_.messages().front(), call);

  // Messages keep their order within a session, so if the probe is the next thing `other` reads,
  // no result was sent there before it. On the caller it shows that the result came just once.
  events_.Emit("probe");
  EXPECT_EQ(other->Read(), "nwindow.quorin._.Notify('probe',\"[]\")");
  EXPECT_EQ(caller->Read(), "nwindow.quorin._.Notify('probe',\"[]\")");
}

TEST_F(BridgeTest, EventsReachEverySessionAsNotifyScripts) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto a = Greeted(true);
  auto b = Greeted(false);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->Read());  // b's session-started event

  events_.Emit("x", List{1, 2});
  // Exercises both layers of escaping. The name sits in a single-quoted script string, so its
  // quote and newline become \' and \n. The datum a"b is first JSON, ["a\"b"], and then a
  // double-quoted string, "[\"a\\\"b\"]".
  events_.Emit("it's\n", List{Value("a\"b")});
  // An event without data must still reach the page as an empty list, "[]", just like an Emit
  // without arguments. It enters the hub by PushEvent rather than Emit.
  auto page_event =
      std::make_shared<messages::EventData>(messages::EventData{"from.page", Value()});
  events_.PushEvent(page_event);
  for (auto* client : {a.get(), b.get()}) {
    EXPECT_EQ(client->Read(), "nwindow.quorin._.Notify('x',\"[1,2]\")");
    EXPECT_EQ(client->Read(), R"(nwindow.quorin._.Notify('it\'s\n',"[\"a\\\"b\"]"))");
    EXPECT_EQ(client->Read(), "nwindow.quorin._.Notify('from.page',\"[]\")");
  }
}

TEST_F(BridgeTest, EventThatCannotBeEncodedIsRefusedAndNothingIsSent) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto client = Greeted(true);
  ASSERT_TRUE(client);

  // An Opaque value has no JSON form, so encoding the list that contains it fails. NotifyEvent is
  // called directly here because its returned error is what is being checked.
  messages::EventData bad{"bad", Value(List{Value(Opaque{"func()"})})};
  EXPECT_TRUE(bridge_.NotifyEvent(&bad));
  EXPECT_EQ(bridge_.NotifyEvent(nullptr).message(), "Sent nil event to renderer.webViewRenderer");

  events_.Emit("probe");
  // The probe being the next message shows that no part of the refused event was sent.
  EXPECT_EQ(client->Read(), "nwindow.quorin._.Notify('probe',\"[]\")");
}

TEST_F(BridgeTest, PageThatLeavesIsAnnouncedAndGetsNoMoreEvents) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto stays = Greeted(true);
  auto closes = Greeted(false);
  auto drops = Greeted(false);
  ASSERT_TRUE(stays && closes && drops);
  // Kept as text now, because the closed events are matched by these addresses after the clients
  // have left.
  const std::string closes_id = closes->LocalAddress();
  const std::string drops_id = drops->LocalAddress();

  ASSERT_TRUE(closes->Close());  // a close frame, answered by the server
  EXPECT_TRUE(events_.WaitFor("quorin:bridge:session:closed", closes_id));
  drops->Drop();  // no close frame: the session is removed all the same
  EXPECT_TRUE(events_.WaitFor("quorin:bridge:session:closed", drops_id));

  // The remaining page hears of both departures, then of the probe, and nothing was lost.
  events_.Emit("probe");
  std::vector<std::string> seen;
  // Five messages are due: two started events, two closed events and the probe. The limit of six
  // leaves one to spare and keeps an unexpected stream of messages from looping on.
  for (int i = 0; i < 6; ++i) {
    auto message = stays->Read();
    ASSERT_TRUE(message);
    seen.push_back(*message);
    if (*message == "nwindow.quorin._.Notify('probe',\"[]\")") break;
  }
  // Tells whether the loop ended at the probe or ran out of turns. The order of the two departures
  // is left open, hence the searches below.
  EXPECT_EQ(seen.back(), "nwindow.quorin._.Notify('probe',\"[]\")");
  EXPECT_NE(
      std::find(seen.begin(), seen.end(), NotifyOne("quorin:bridge:session:closed", closes_id)),
      seen.end());
  EXPECT_NE(
      std::find(seen.begin(), seen.end(), NotifyOne("quorin:bridge:session:closed", drops_id)),
      seen.end());
  EXPECT_EQ(events_.Count("quorin:bridge:session:closed"), 2u);
}

TEST_F(BridgeTest, PageThatStopsReadingIsDroppedWithoutHoldingUpTheOthers) {
  // Shortens the stall deadline from its 30 seconds, so the stuck page is given up within the time
  // this test waits.
  setenv("QUORIN_BRIDGE_STALL_SECONDS", "1", 1);
  ASSERT_NO_FATAL_FAILURE(Start());
  auto healthy = Greeted(true);
  auto stuck = Greeted(false);
  ASSERT_TRUE(healthy && stuck);
  EXPECT_TRUE(healthy->Read());  // stuck's session-started event
  const std::string stuck_id = stuck->LocalAddress();

  // Far more than the socket buffers hold, less than the budget: the stuck page's writes stall.
  constexpr int kEvents = 400;
  // 400 events of 64 KiB come to 25 MiB for each session.
  const std::string payload(64 * 1024, 'x');
  // Emits from a second thread so that the healthy page is being read while events are still being
  // sent.
  std::thread emitter([&] {
    for (int i = 0; i < kEvents; ++i) events_.Emit("big", List{Value(payload)});
    events_.Emit("probe");
  });
  int received = 0;
  for (;;) {
    auto message = healthy->Read(10s);
    ASSERT_TRUE(message) << "after " << received << " events";
    if (*message == "nwindow.quorin._.Notify('probe',\"[]\")") break;
    // Adds one for each "big" event, since the comparison converts to 0 or 1. Other messages, such
    // as the started or closed event of another session, are passed over.
    received += message->starts_with("nwindow.quorin._.Notify('big'");
  }
  emitter.join();
  // All 400 must arrive: the stalled neighbour may cost the healthy page no event.
  EXPECT_EQ(received, kEvents);
  EXPECT_TRUE(events_.WaitFor("quorin:bridge:session:closed", stuck_id, 1, 5s));
}

// A page that has stopped reading lets events pile up past its budget: its session is closed, and
// once the page reads again it gets what was already on its way, then the close frame.
TEST_F(BridgeTest, EventsPastAStoppedPagesBudgetCloseItWithPolicyViolation) {
  // About sixteen of the 64 KiB payloads fill this budget, whereas the loop below emits 400. The
  // stall deadline keeps its default, so it is the budget that ends the session within the
  // five-second waits.
  setenv("QUORIN_BRIDGE_SESSION_BUDGET", "1M", 1);
  ASSERT_NO_FATAL_FAILURE(Start());
  auto stuck = Greeted(true);
  ASSERT_TRUE(stuck);
  const std::string stuck_id = stuck->LocalAddress();
  const std::string payload(64 * 1024, 'x');
  // More than the socket buffers of both ends hold.
  for (int i = 0; i < 400; ++i) events_.Emit("big", List{Value(payload)});
  EXPECT_TRUE(events_.WaitFor("quorin:bridge:session:started", stuck_id));
  int code = 0;
  // Here the page starts reading again: it has to get through what was already on its way before
  // it meets the close frame, whose code is stored in `code`.
  EXPECT_TRUE(stuck->WaitClosed(5s, &code));
  EXPECT_EQ(code, 1008);
  EXPECT_TRUE(events_.WaitFor("quorin:bridge:session:closed", stuck_id, 1, 5s));
}

// The writer of a page that stopped reading waits for the page (up to the stall deadline, 30 s);
// Close must not.
TEST_F(BridgeTest, CloseEndsRunWhileAPageHasStoppedReading) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto stuck = Greeted(true);
  ASSERT_TRUE(stuck);
  const std::string payload(64 * 1024, 'x');
  for (int i = 0; i < 400; ++i)
    events_.Emit("big", List{Value(payload)});  // past the socket buffers
  // The clock starts only after the flood, so the time measured is that of Close and of Run's
  // return.
  const auto start = std::chrono::steady_clock::now();
  bridge_.Close();
  ASSERT_TRUE(WaitRunReturned());
  // Ten seconds is well below the 30-second stall deadline, so passing means that Close
  // interrupted the blocked writer instead of waiting for it. The runner is joined already, and
  // TearDown leaves it alone.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(BridgeTest, UpgradesFromForeignPagesOrHostsAreRefused) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string port = std::to_string(bridge_.Port());
  struct Case {
    const char* name;
    WsClient::Options options;
    int status;  // 0: upgraded
  };
  // The options are path, Origin and Host; nullopt for the origin sends none. A loopback origin
  // passes with any port or none, but the host must match as a whole: "localhost.evil.example"
  // only begins like one. "null" is what browsers send for a page with an opaque origin.
  const Case cases[] = {
      {"no origin", {"/bridge", std::nullopt, std::nullopt}, 0},
      {"dev server origin", {"/bridge", "http://localhost:5173", std::nullopt}, 0},
      {"loopback origin without port", {"/bridge", "http://127.0.0.1", std::nullopt}, 0},
      {"localhost host", {"/bridge", std::nullopt, "localhost:" + port}, 0},
      {"foreign origin", {"/bridge", "http://evil.example", std::nullopt}, 403},
      {"origin of a look-alike host",
       {"/bridge", "http://localhost.evil.example:5173", std::nullopt},
       403},
      {"opaque origin", {"/bridge", "null", std::nullopt}, 403},
      {"foreign host", {"/bridge", std::nullopt, "evil.example:" + port}, 403},
      {"other path", {"/other", std::nullopt, std::nullopt}, 404},
      {"bridge path with a suffix", {"/bridge/x", std::nullopt, std::nullopt}, 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value that is no HTTP status, so a refusal that did not fill it in cannot match.
    int status = -1;
    auto client = WsClient::Connect(bridge_.Port(), c.options, &status);
    if (c.status == 0) {
      EXPECT_TRUE(client);
    } else {
      EXPECT_FALSE(client);
      EXPECT_EQ(status, c.status);
    }
  }
}

TEST_F(BridgeTest, ExtraOriginsFromTheEnvironmentAreAdmitted) {
  // The blanks around the first entry are part of the test: entries are trimmed before they are
  // compared.
  setenv("QUORIN_BRIDGE_ORIGINS", " http://dev.example:8080 ,https://other.example", 1);
  ASSERT_NO_FATAL_FAILURE(Start());
  int status = -1;
  // The Host header names dev.example too, so admitting an origin also admits its host, which
  // would otherwise be refused as foreign.
  EXPECT_TRUE(WsClient::Connect(
      bridge_.Port(), {"/bridge", "http://dev.example:8080", "dev.example:8080"}, &status));
  EXPECT_TRUE(WsClient::Connect(bridge_.Port(), {"/bridge", "https://other.example", std::nullopt},
                                &status));
  // Only the port differs, 8081 instead of 8080. Added origins must match including the port,
  // unlike the loopback ones.
  EXPECT_FALSE(WsClient::Connect(bridge_.Port(),
                                 {"/bridge", "http://dev.example:8081", std::nullopt}, &status));
  EXPECT_EQ(status, 403);
}

TEST_F(BridgeTest, PlainRequestsAreNotUpgraded) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto plain = testing::HttpGet(bridge_.Port(), "/bridge");
  EXPECT_EQ(plain.status, 400);
  EXPECT_EQ(plain.body, "Could not open websocket connection");

  // A handshake complete but for Sec-WebSocket-Key, without which the server cannot compute its
  // accept answer.
  const auto no_key = testing::HttpGet(
      bridge_.Port(), "/bridge",
      {{"Connection", "Upgrade"}, {"Upgrade", "websocket"}, {"Sec-WebSocket-Version", "13"}});
  EXPECT_EQ(no_key.status, 400);
  EXPECT_EQ(no_key.body, "Could not open websocket connection");

  EXPECT_EQ(testing::HttpGet(bridge_.Port(), "/").status, 404);
  // The same plain request got 400 above. With a foreign host it gets 403, so the host is checked
  // before the handshake.
  EXPECT_EQ(testing::HttpGet(bridge_.Port(), "/bridge", {{"Host", "evil.example"}}).status, 403);
  EXPECT_EQ(events_.Count("quorin:bridge:session:started"), 0u);
}

// The dev server only points at the backend: the client and the colour come from the bridge.
TEST_F(BridgeTest, ServesTheClientAndTheBackgroundToThisMachineOnly) {
  config::Config config;
  config.Colour = "#131313";
  ASSERT_NO_FATAL_FAILURE(Start({}, &config));
  const std::string host = "localhost:" + std::to_string(bridge_.Port());
  struct Case {
    const char* name;
    std::string target;
    testing::Headers headers;
    int status;
    std::string body;
  };
  // Empty headers leave the Host to the test client. The cases show that the query plays no part
  // in finding the file, that the host check covers these files as well as the socket, and that an
  // empty Host counts as foreign.
  const Case cases[] = {
      {"client", "/quorin/bridge_client.js", {}, 200, std::string(assets::BridgeClientJS())},
      {"client by name",
       "/quorin/bridge_client.js",
       {{"Host", host}},
       200,
       std::string(assets::BridgeClientJS())},
      {"client with a query",
       "/quorin/bridge_client.js?v=2",
       {},
       200,
       std::string(assets::BridgeClientJS())},
      {"background", "/quorin/background.css", {}, 200, ":where(html){background-color:#131313}\n"},
      {"rebound host",
       "/quorin/bridge_client.js",
       {{"Host", "evil.example:34115"}},
       403,
       "Forbidden\n"},
      {"no host", "/quorin/background.css", {{"Host", ""}}, 403, "Forbidden\n"},
      {"other file", "/quorin/runtime.js", {}, 404, "404 page not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = testing::HttpGet(bridge_.Port(), c.target, c.headers);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, c.body);
  }
}

TEST(BackgroundCSSTest, OnlyColourTextsReachTheStylesheet) {
  struct Case {
    const char* colour;
    const char* css;
  };
  // The colour is pasted into a style rule, so text that could close the rule or start another
  // must yield no stylesheet at all rather than a trimmed one. An empty colour gives none either.
  // :where() has zero specificity, which lets a page's own background win.
  const Case cases[] = {
      {"#131313", ":where(html){background-color:#131313}\n"},
      {"rgba(19, 19, 19, 0.5)", ":where(html){background-color:rgba(19, 19, 19, 0.5)}\n"},
      {"", ""},
      {"red;}body{display:none", ""},
      {"#fff}</style><script>", ""},
      {"url(x)\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(BackgroundCSS(c.colour), c.css);
  }
}

TEST_F(BridgeTest, CloseFromAnotherThreadEndsRunAndClosesEverySession) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto a = Greeted(true);
  auto b = Greeted(false);
  ASSERT_TRUE(a && b);

  std::thread closer([this] { bridge_.Close(); });
  closer.join();
  ASSERT_EQ(run_future_.wait_for(10s), std::future_status::ready);
  // get() uses the future up, so the test joins the runner itself and TearDown then skips its
  // wait.
  EXPECT_EQ(run_future_.get(), "");  // no error: a normal end
  runner_.join();

  int code = -1;
  EXPECT_TRUE(a->WaitClosed(2s, &code));
  // 1000 is the normal closure code, as opposed to the 1008 of a page that went past its budget.
  EXPECT_EQ(code, 1000);
  EXPECT_TRUE(b->WaitClosed(2s, &code));
  EXPECT_EQ(code, 1000);
  // Needs no waiting: Run has returned, and it does so only once every session has ended.
  EXPECT_EQ(events_.Count("quorin:bridge:session:closed"), 2u);
  EXPECT_FALSE(WsClient::Connect(bridge_.Port()));
}

TEST_F(BridgeTest, CloseBeforeRunMakesRunReturnAtOnce) {
  // Closing is remembered: a Run that starts later sees it and ends. Start still insists on a
  // port, so Port() must become non-zero even in this case.
  bridge_.Close();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(run_future_.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(run_future_.get(), "");  // no error: a normal end
  runner_.join();
}

TEST_F(BridgeTest, ManySessionsComeAndGoWhileEventsFlow) {
  ASSERT_NO_FATAL_FAILURE(Start({"main.basic"}));
  std::atomic<bool> stop{false};
  std::thread emitter([&] {
    for (int i = 0; !stop; ++i) {
      events_.Emit("tick", List{i});
      std::this_thread::sleep_for(200us);  // pacing only, so the record of events stays small
    }
  });

  constexpr int kThreads = 5;
  constexpr int kPerThread = 10;
  std::atomic<int> greeted{0};
  std::vector<std::thread> pages;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it while the threads run; the rest is
    // shared by reference and outlives them, since they are joined below.
    pages.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        auto client = WsClient::Connect(bridge_.Port());
        // A failed connection is not reported here but shows up as a shortfall in `greeted`.
        if (!client) continue;
        if (client->Read() == "w" + std::string(assets::RuntimeJS())) ++greeted;
        client->Send(R"({"type":"event","payload":{"name":"page","data":"[]"}})");
        // Reads 0, 5, 10 or 15 messages depending on the turn, so pages leave with differing
        // amounts still unread.
        for (int k = 0; k < (i % 4) * 5; ++k) client->Read(1s);
        // Leave in turn with a close frame, by dropping the connection, or by just going away.
        if ((i + t) % 3 == 0) client->Close();
        if ((i + t) % 3 == 1) client->Drop();
      }
    });
  }
  for (auto& page : pages) page.join();
  EXPECT_EQ(greeted, kThreads * kPerThread);

  // Every session that started also ended, while events kept flowing.
  EXPECT_TRUE(events_.WaitForCount("quorin:bridge:session:closed", kThreads * kPerThread, 10s));
  stop = true;
  emitter.join();
  // Exactly 5 x 10 = 50 of each, so a session announced twice fails as surely as one that was
  // missed.
  EXPECT_EQ(events_.Count("quorin:bridge:session:started"),
            static_cast<std::size_t>(kThreads * kPerThread));
  EXPECT_EQ(events_.Count("quorin:bridge:session:closed"),
            static_cast<std::size_t>(kThreads * kPerThread));

  // Still serving.
  auto last = WsClient::Connect(bridge_.Port());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->Read(), "w" + std::string(assets::RuntimeJS()));
}

TEST(BridgeWarningsTest, WindowAndDialogOperationsOnlyWarn) {
  // Neither initialised nor run: these operations must work on a bare Bridge.
  Bridge bridge;
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string expected;  // the line after its time stamp
  };
  // Every operation is a no-op that logs one warning. The dialogs return an empty string, and
  // SetColour returns no error, so an application that calls them carries on in bridge mode.
  const Case cases[] = {
      {"SetColour", [&] { EXPECT_FALSE(bridge.SetColour("#ff0000")); },
       R"(level=warning msg="[Bridge] SetColour ignored for Bridge more" col="#ff0000")"},
      {"SetTitle", [&] { bridge.SetTitle("Hello there"); },
       R"(level=warning msg="[Bridge] SetTitle() unsupported in bridge mode" title="Hello there")"},
      {"SelectFile", [&] { EXPECT_EQ(bridge.SelectFile("Open", "*.txt"), ""); },
       R"(level=warning msg="[Bridge] SelectFile() unsupported in bridge mode")"},
      {"SelectSaveFile", [&] { EXPECT_EQ(bridge.SelectSaveFile("Save", ""), ""); },
       R"(level=warning msg="[Bridge] SelectSaveFile() unsupported in bridge mode")"},
      {"SelectDirectory", [&] { EXPECT_EQ(bridge.SelectDirectory(), ""); },
       R"(level=warning msg="[Bridge] SelectDirectory() unsupported in bridge mode")"},
      {"SetMinSize", [&] { bridge.SetMinSize(1, 2); },
       R"(level=warning msg="[Bridge] SetMinSize() unsupported in bridge mode")"},
      {"SetMaxSize", [&] { bridge.SetMaxSize(1, 2); },
       R"(level=warning msg="[Bridge] SetMaxSize() unsupported in bridge mode")"},
      {"Fullscreen", [&] { bridge.Fullscreen(); },
       R"(level=warning msg="[Bridge] Fullscreen() unsupported in bridge mode")"},
      {"UnFullscreen", [&] { bridge.UnFullscreen(); },
       R"(level=warning msg="[Bridge] UnFullscreen() unsupported in bridge mode")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so the lines counted are those of this call alone.
    quorin::testing::LogCapture log;
    c.call();
    const auto lines = log.lines();
    // Must be an ASSERT, since the next line indexes the first entry.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.expected);
  }
}

}  // namespace
}  // namespace quorin::renderer::bridge
