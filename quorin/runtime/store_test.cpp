/*
 * Drives stores made by a Runtime through a fake event hub that stands in for the page. What a
 * store sends is read back from the hub's list of emissions, and what the page sends is played
 * with Fire, which calls the listeners on the test's own thread. Stored values, errors and
 * emissions can therefore be checked as soon as Set, Update or Fire returns. Subscribers run on
 * other threads, so their calls go through a Recorder and need WaitFor before they are read.
 */
#include "quorin/runtime/store.h"

#include <cmath>
#include <ctime>
#include <limits>

#include <gtest/gtest.h>

#include "quorin/runtime/runtime.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/log_capture.h"
#include "quorin/testing/recorder.h"

namespace quorin::runtime {
namespace {

using testing::FakeEventManager;
using testing::FakeRenderer;
using testing::LogCapture;
using testing::Recorder;
using Emitted = FakeEventManager::Emitted;

// The last part of the event name is the store's name, so a store has to be called "counter" to be
// reached through these two constants.
constexpr const char* kFromPage = "quorin:sync:store:updatedbyfrontend:counter";
constexpr const char* kToPage = "quorin:sync:store:updatedbybackend:counter";

// A new fixture is built for each test, so listeners and emissions don't carry over between tests.
// Inside one test they do: stores made in a loop share one hub and one list of emissions. The
// runtime is given the addresses of the hub and the renderer, so it is declared after them and
// destroyed before them.
class StoreTest : public ::testing::Test {
 protected:
  FakeEventManager events_;
  FakeRenderer renderer_;
  std::unique_ptr<Runtime> rt_ = NewRuntime(&events_, &renderer_);
};

TEST_F(StoreTest, SetWithAnotherTypeNamesBothTypesAndChangesNothing) {
  struct Case {
    const char* name;
    Value initial;
    Value given;
    const char* want;
  };
  // A whole number put in a Value is held as int64, which is why the messages say int64 and not
  // int. Set compares types, not values: 5.0 is refused by an int64 store although it is whole,
  // whereas a page update written as 4.0 is accepted by an int store.
  const Case cases[] = {
      {"number store, text", Value(0), Value("five"),
       "invalid data given in Store.Set(). Expected int64, got string"},
      {"text store, number", Value("a"), Value(1.5),
       "invalid data given in Store.Set(). Expected string, got float64"},
      {"list store, map", Value(List{}), Value(Map{}),
       "invalid data given in Store.Set(). Expected []interface {}, got map[string]interface {}"},
      {"int64 store, float64", Value(0), Value(5.0),
       "invalid data given in Store.Set(). Expected int64, got float64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = rt_->Store.New("counter", c.initial);
    Recorder<Value> calls;
    store->Subscribe([&](const Value& v) { calls.Add("s", v); });
    EXPECT_EQ(store->Set(c.given).message(), c.want);
    EXPECT_EQ(store->Get(), c.initial);
  }
  // A refused Set must return before anything is sent, so the hub has heard nothing from the four
  // cases.
  EXPECT_TRUE(events_.emitted().empty());

  // A typed store handed a Value is checked the same way.
  auto typed = rt_->Store.New("counter", 0);
  // The typed store reports its C++ type, int, where the dynamic store above reported int64.
  EXPECT_EQ(typed->Set(Value("five")).message(),
            "invalid data given in Store.Set(). Expected int, got string");
  EXPECT_EQ(typed->Get(), 0);
  EXPECT_TRUE(events_.emitted().empty());
  // The accepted counterpart: Value(5) holds an int64 and so does this store. It comes last
  // because a successful Set emits, which would spoil the check for an empty list above.
  EXPECT_EQ(rt_->Store.New("counter", std::int64_t{0})->Set(Value(5)), Error());
}

TEST_F(StoreTest, SetSendsJsonTextAndNotifiesEachSubscriberOnceOnItsOwnTask) {
  auto store = rt_->Store.New("counter", 0);
  Recorder<int> calls;
  store->Subscribe([&](int v) { calls.Add("first", v); });
  store->Subscribe([&](const int& v) { calls.Add("second", v); });

  EXPECT_EQ(store->Set(5), Error());
  EXPECT_EQ(store->Get(), 5);
  // Read without waiting: the emission has to be made before Set returns. The int travels as the
  // JSON text "5", not as a number.
  EXPECT_EQ(events_.emitted(), (std::vector<Emitted>{{kToPage, {"5"}}}));
  ASSERT_TRUE(calls.WaitFor(2));
  auto got = calls.calls();
  ASSERT_EQ(got.size(), 2u);
  // The subscribers run on separate tasks, so their order isn't fixed. A multiset ignores the
  // order but would still show one subscriber called twice and the other not at all.
  std::multiset<std::string> who;
  for (const auto& call : got) {
    who.insert(call.who);
    EXPECT_EQ(call.value, 5);
    EXPECT_NE(call.thread, std::this_thread::get_id());
  }
  EXPECT_EQ(who, (std::multiset<std::string>{"first", "second"}));
}

TEST_F(StoreTest, SetEncodesTheValueAsJson) {
  struct Case {
    const char* name;
    // The store's type differs from case to case, so each case makes its own store and hides the
    // type behind one signature.
    std::function<Error(StoreProvider&)> set;
    const char* want;
  };
  const Case cases[] = {
      {"float", [](StoreProvider& p) { return p.New("counter", 0.0)->Set(2.5); }, "2.5"},
      {"bool", [](StoreProvider& p) { return p.New("counter", false)->Set(true); }, "true"},
      {"escaped text", [](StoreProvider& p) { return p.New("counter", "")->Set("<b>"); },
       "\"\\u003cb\\u003e\""},
      {"list",
       [](StoreProvider& p) {
         return p.New("counter", std::vector<std::string>{})->Set({"a", "b"});
       },
       "[\"a\",\"b\"]"},
      {"map",
       [](StoreProvider& p) {
         return p.New("counter", std::map<std::string, int>{})->Set({{"b", 2}, {"a", 1}});
       },
       "{\"a\":1,\"b\":2}"},
      {"dynamic",
       [](StoreProvider& p) {
         return p.New("counter", Value(Map{}))->Set(Value(Map{{"x", List{1}}}));
       },
       "{\"x\":[1]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one hub, so each is judged by the growth of the list: exactly one more
    // emission, and that one the last.
    const auto before = events_.emitted().size();
    EXPECT_EQ(c.set(rt_->Store), Error());
    auto emitted = events_.emitted();
    ASSERT_EQ(emitted.size(), before + 1);
    EXPECT_EQ(emitted.back(), (Emitted{kToPage, {c.want}}));
  }
}

TEST_F(StoreTest, PageUpdateIsStoredNotifiedAndNotEchoed) {
  auto store = rt_->Store.New("counter", 0);
  // Two stores of the same name are separate objects listening to the same event. One page update
  // must reach both, and neither may send it back.
  auto twin = rt_->Store.New("counter", 0);
  Recorder<int> calls;
  store->Subscribe([&](int v) { calls.Add("store", v); });
  twin->Subscribe([&](int v) { calls.Add("twin", v); });

  events_.Fire(kFromPage, {"7"});
  EXPECT_EQ(store->Get(), 7);
  EXPECT_EQ(twin->Get(), 7);
  ASSERT_TRUE(calls.WaitFor(2));
  for (const auto& call : calls.calls()) EXPECT_EQ(call.value, 7) << call.who;
  EXPECT_TRUE(events_.emitted().empty());
}

// A page that starts again makes its stores anew, asking for the backend's value instead of
// sending its first: the backend keeps its value and sends it (and tells its subscribers), each
// time it is asked.
TEST_F(StoreTest, APageThatStartsAgainGetsTheBackendsValueBack) {
  auto store = rt_->Store.New("counter", 0);
  Recorder<int> calls;
  store->Subscribe([&](int v) { calls.Add("store", v); });
  // An Error tests as true when it holds a failure, so false here means that Set succeeded.
  ASSERT_FALSE(store->Set(41));
  ASSERT_TRUE(calls.WaitFor(1));
  // Set(41) has already been sent, so this is 1, and the two requests below bring the list to 2
  // and then 3. Asking twice shows that the answer isn't given only once.
  const auto sent = events_.emitted().size();
  for (int ask = 1; ask <= 2; ++ask) {
    events_.Fire("quorin:sync:store:requestedbyfrontend:counter", {});
    EXPECT_EQ(store->Get(), 41);
    ASSERT_EQ(events_.emitted().size(), sent + ask);
    EXPECT_EQ(events_.emitted().back(), (Emitted{kToPage, {"41"}}));
    // One call came from Set and one comes from each request: 2 calls after the first, 3 after the
    // second.
    ASSERT_TRUE(calls.WaitFor(1 + ask));
  }
  for (const auto& call : calls.calls()) EXPECT_EQ(call.value, 41);
  // Another store's request is not this one's.
  events_.Fire("quorin:sync:store:requestedbyfrontend:other", {});
  EXPECT_EQ(events_.emitted().size(), sent + 2);
}

TEST_F(StoreTest, PageNullGivesTheZeroValue) {
  struct Case {
    const char* name;
    std::function<std::string(StoreProvider&, FakeEventManager&)> run;
    const char* want;
  };
  // This is the text "null", valid JSON that decodes to nothing. An empty Value in its place is
  // not a JSON text and is treated as an error, as UndecodablePageUpdateGoesToTheErrorHandler
  // shows.
  auto fire_null = [](FakeEventManager& events) { events.Fire(kFromPage, {"null"}); };
  const Case cases[] = {
      {"int",
       [&](StoreProvider& p, FakeEventManager& e) {
         auto s = p.New("counter", 3);
         fire_null(e);
         return std::to_string(s->Get());
       },
       "0"},
      {"text",
       [&](StoreProvider& p, FakeEventManager& e) {
         auto s = p.New("counter", "x");
         fire_null(e);
         return s->Get();
       },
       ""},
      {"list",
       [&](StoreProvider& p, FakeEventManager& e) {
         auto s = p.New("counter", std::vector<int>{1});
         fire_null(e);
         return ToValue(s->Get()).ToText();
       },
       "[]"},
      {"dynamic number",
       [&](StoreProvider& p, FakeEventManager& e) {
         auto s = p.New("counter", Value(3));
         fire_null(e);
         // The type is checked along with the value: a dynamic store made with a number falls back
         // to an int64 zero, not to nil.
         return s->Get().DecodedTypeName() + " " + s->Get().ToText();
       },
       "int64 0"},
      {"untyped",
       [&](StoreProvider& p, FakeEventManager& e) {
         auto s = p.New("counter");
         // The store starts without a value, so it is first given 2; otherwise the nil expected
         // after the page's null would prove nothing.
         s->Set(Value(2));
         fire_null(e);
         return s->Get().ToText();
       },
       "<nil>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(rt_->Store, events_), c.want);
  }
}

TEST_F(StoreTest, UndecodablePageUpdateGoesToTheErrorHandler) {
  struct Case {
    const char* name;
    List data;
    const char* want;  // nullptr: the JSON reader's own message
  };
  // The first three cases carry a text that fails to parse or to convert to int. In the last three
  // the event's data holds no text at all, which is reported with a message of its own.
  const Case cases[] = {
      {"text for a number", {"\"seven\""}, "value of type string cannot be converted to type int"},
      {"out of range", {"1e100"}, "value of type float64 cannot be converted to type int"},
      {"not JSON", {"{oops"}, nullptr},
      {"no data value", {}, "invalid data in store update: expected a JSON text, got nothing"},
      {"null instead of text",
       {Value()},
       "invalid data in store update: expected a JSON text, got <nil>"},
      {"number instead of text",
       {Value(7.0)},
       "invalid data in store update: expected a JSON text, got float64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = rt_->Store.New(std::string("counter"), 3);
    // A plain vector without a lock is enough, because the handler has to have run by the time
    // Fire returns.
    std::vector<std::string> errors;
    store->OnError([&](const Error& err) { errors.push_back(err.message()); });
    Recorder<int> calls;
    store->Subscribe([&](int v) { calls.Add("s", v); });

    events_.Fire(kFromPage, c.data);
    EXPECT_EQ(store->Get(), 3);
    ASSERT_EQ(errors.size(), 1u);
    if (c.want) EXPECT_EQ(errors[0], c.want);
    else EXPECT_FALSE(errors[0].empty());

    // The handler replaced the notification: the next good update is the only one told.
    events_.Fire(kFromPage, {"4"});
    // A notification for the failed update would have carried the unchanged 3, so a first call
    // with 4 shows that there was none.
    ASSERT_TRUE(calls.WaitFor(1));
    EXPECT_EQ(calls.calls().front().value, 4);
    store.reset();  // its listener stays with the hub and must now do nothing
  }
  // The stores of the cases are gone, but their listeners are still in the hub. Nothing is
  // asserted afterwards: that this call returns normally is the check.
  events_.Fire(kFromPage, {"5"});
}

// A store of `initial`'s type receives `page` from the page: its value afterwards, and what its
// error handler received ("" when nothing).
template <typename T>
std::string AfterPageSends(StoreProvider& provider, FakeEventManager& events, T initial,
                           const char* page) {
  auto store = provider.New("counter", std::move(initial));
  std::string error;
  store->OnError([&](const Error& err) { error = err.message(); });
  events.Fire(kFromPage, {page});
  // Value and error are joined so that one comparison covers both. A store of 3 sent "4.0" gives
  // "4 | " with no error; sent "2.5" it gives "3 | " followed by the message.
  return ToValue(store->Get()).ToText() + " | " + error;
}

// The page's value must fit the store's type exactly; anything else keeps the stored value.
TEST_F(StoreTest, PageValuesDecodeExactly) {
  struct Case {
    const char* name;
    std::function<std::string(StoreProvider&, FakeEventManager&)> run;
    const char* want;
  };
  // The list case shows that an update is taken whole or not at all: [2,2.5] fails on its second
  // element, and the store keeps [1] instead of a half-filled list.
  const Case cases[] = {
      {"fraction into int", [](auto& p, auto& e) { return AfterPageSends(p, e, 3, "2.5"); },
       "3 | value 2.5 has a fraction and cannot be converted to type int"},
      {"text into int", [](auto& p, auto& e) { return AfterPageSends(p, e, 3, "\"x\""); },
       "3 | value of type string cannot be converted to type int"},
      {"fraction into dynamic int64",
       [](auto& p, auto& e) { return AfterPageSends(p, e, Value(3), "4.5"); },
       "3 | value 4.5 has a fraction and cannot be converted to type int64"},
      {"fraction inside a list",
       [](auto& p, auto& e) { return AfterPageSends(p, e, std::vector<int>{1}, "[2,2.5]"); },
       "[1] | value 2.5 has a fraction and cannot be converted to type int"},
      {"whole number into int", [](auto& p, auto& e) { return AfterPageSends(p, e, 3, "4"); },
       "4 | "},
      {"whole, written with a fraction",
       [](auto& p, auto& e) { return AfterPageSends(p, e, 3, "4.0"); }, "4 | "},
      {"fraction into double", [](auto& p, auto& e) { return AfterPageSends(p, e, 1.0, "2.5"); },
       "2.5 | "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(rt_->Store, events_), c.want);
  }
}

TEST_F(StoreTest, UndecodablePageUpdateWithoutHandlerNotifiesTheUnchangedValue) {
  auto store = rt_->Store.New("counter", 3);
  Recorder<int> calls;
  store->Subscribe([&](int v) { calls.Add("s", v); });
  events_.Fire(kFromPage, {"\"seven\""});
  events_.Fire(kFromPage, {Value()});
  // With no handler, each failed update still tells the subscriber, one for the wrong type and one
  // for the missing text, both times with the stored 3.
  ASSERT_TRUE(calls.WaitFor(2));
  for (const auto& call : calls.calls()) EXPECT_EQ(call.value, 3);
  EXPECT_EQ(store->Get(), 3);
}

TEST_F(StoreTest, ValueWithoutJsonFormIsStoredButNotSent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();

  // Without a handler the subscribers still hear of it.
  auto plain = rt_->Store.New("counter", 1.0);
  Recorder<double> calls;
  plain->Subscribe([&](double v) { calls.Add("plain", v); });
  // Set reports the failure but has stored the value by then, so an error from Set doesn't always
  // mean that the store is unchanged. A value of the wrong type, by contrast, is refused before it
  // is stored.
  EXPECT_TRUE(plain->Set(nan));
  EXPECT_TRUE(std::isnan(plain->Get()));
  ASSERT_TRUE(calls.WaitFor(1));
  // NaN is not equal to itself, so a comparison with EXPECT_EQ could not succeed here.
  EXPECT_TRUE(std::isnan(calls.calls()[0].value));

  // With one, nobody is told; the handler is not called either.
  auto handled = rt_->Store.New("counter", Value());
  int handler_calls = 0;
  handled->OnError([&](const Error&) { ++handler_calls; });
  Recorder<Value> handled_calls;
  handled->Subscribe([&](const Value& v) { handled_calls.Add("handled", v); });
  EXPECT_TRUE(handled->Set(Value(Opaque{"func()"})));
  EXPECT_EQ(handled->Get(), Value(Opaque{"func()"}));
  // The error of a direct Set goes back to its caller. The handler's presence only keeps the
  // subscribers from being told.
  EXPECT_EQ(handler_calls, 0);
  EXPECT_EQ(handled->Set(Value(1)), Error());
  ASSERT_TRUE(handled_calls.WaitFor(1));
  // The first recorded call carries 1, so the Opaque value was stored without a notification.
  EXPECT_EQ(handled_calls.calls()[0].value, Value(1));

  EXPECT_EQ(events_.emitted(), (std::vector<Emitted>{{kToPage, {"1"}}}));
}

TEST_F(StoreTest, UpdateSetsTheUpdatersResult) {
  auto store = rt_->Store.New("counter", 1);
  store->Update([](int v) { return v + 1; });
  store->Update([](auto v) { return v * 10; });
  EXPECT_EQ(store->Get(), 20);
  // Each Update sends its own result: 1 + 1 gives "2", then 2 * 10 gives "20".
  EXPECT_EQ(events_.emitted(), (std::vector<Emitted>{{kToPage, {"2"}}, {kToPage, {"20"}}}));

  auto dynamic = rt_->Store.New("counter", Value(1));
  // The updater may take the type held in the Value directly; Value(1) holds an int64.
  dynamic->Update([](std::int64_t v) { return v + 1; });
  EXPECT_EQ(dynamic->Get(), Value(2));
}

TEST_F(StoreTest, FailedSetInsideUpdateGoesToTheErrorHandler) {
  auto store = rt_->Store.New("counter", Value(1));
  store->Update([](const Value&) { return Value("one"); });  // dropped: no handler yet
  std::vector<std::string> errors;
  store->OnError([&](const Error& err) { errors.push_back(err.message()); });
  store->Update([](const Value&) { return Value("one"); });
  // Update returns no error, so the handler is the only place where its failure shows. There is
  // exactly one entry: the earlier failure isn't kept for a handler that is set later.
  EXPECT_EQ(errors, std::vector<std::string>{
                        "invalid data given in Store.Set(). Expected int64, got string"});
  EXPECT_EQ(store->Get(), Value(1));
}

TEST_F(StoreTest, LockIsFreeWhileUserCodeAndEmitRun) {
  auto store = rt_->Store.New("counter", 1);
  // Each of these would wait for ever if the store held its lock around it.
  events_.on_emit = [&](const std::string&) { store->Subscribe([](int) {}); };
  // The updater reads the store it is updating: 1 + 1 gives 2. The emission that follows runs
  // on_emit, which subscribes to the same store.
  store->Update([&](int v) { return v + store->Get(); });
  EXPECT_EQ(store->Get(), 2);
  store->OnError([&](const Error&) {
    // The handler removes itself while it is running and then still uses its captured store. The
    // store therefore has to keep the callable alive until the call ends, and not run it from a
    // slot that this line empties.
    store->OnError(nullptr);
    store->Set(store->Get() + 1);
  });
  events_.Fire(kFromPage, {"\"x\""});
  // The undecodable text leaves 2 in place, and the handler then sets 2 + 1.
  EXPECT_EQ(store->Get(), 3);
}

TEST_F(StoreTest, ConcurrentUpdatesLoseNothing) {
  auto store = rt_->Store.New("counter", 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < 64; ++i) {
    threads.emplace_back([&] {
      store->Update([](int v) {
        std::this_thread::yield();  // widens the gap between reading and setting
        return v + 1;
      });
    });
  }
  for (auto& t : threads) t.join();
  // Two updaters that both read the same number would lose one addition and end below 64, so
  // reading, computing and storing must act as one step. The updater may still call Get, as
  // LockIsFreeWhileUserCodeAndEmitRun requires, so the lock that Get takes can't be the one held
  // across that step.
  EXPECT_EQ(store->Get(), 64);
  // The page hears every value, in the order stored.
  auto emitted = events_.emitted();
  ASSERT_EQ(emitted.size(), 64u);
  EXPECT_EQ(emitted.back(), (Emitted{kToPage, {"64"}}));
  // Emission i must carry i + 1. If two updates could store in one order and emit in the other,
  // the page would be left showing an older value.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(emitted[i], (Emitted{kToPage, {std::to_string(i + 1)}}));
}

// What an application's callables throw is logged, and ends neither the store nor the process.
TEST_F(StoreTest, ThrowingCallablesAreLoggedAndTheOthersGoOn) {
  LogCapture logs;
  auto store = rt_->Store.New("counter", 1);
  Recorder<int> calls;
  // Subscribed first, so that its exception would be in the way of the second subscriber if it
  // weren't caught.
  store->Subscribe([](int) { throw std::runtime_error("subscriber broke"); });
  store->Subscribe([&](int v) { calls.Add("after", v); });

  EXPECT_EQ(store->Set(2), Error());
  ASSERT_TRUE(calls.WaitFor(1));
  EXPECT_TRUE(
      logs.WaitForLine("level=error msg=\"store counter: subscriber threw: subscriber broke\""));

  // The return type is spelled out because a body that only throws would be deduced as void, which
  // doesn't fit an updater of an int store. The stored 2 must survive.
  store->Update([](int) -> int { throw std::runtime_error("updater broke"); });
  EXPECT_EQ(store->Get(), 2);
  EXPECT_TRUE(logs.WaitForLine("level=error msg=\"store counter: updater threw: updater broke\""));

  // An int has no what(), so the log line carries a fixed text in place of a message.
  store->OnError([](const Error&) { throw 7; });
  events_.Fire(kFromPage, {"\"x\""});
  EXPECT_TRUE(logs.WaitForLine(
      "level=error msg=\"store counter: error handler threw: an exception that is not a std::exception\""));

  // Still in working order.
  store->Update([](int v) { return v + 1; });
  EXPECT_EQ(store->Get(), 3);
  // The second call comes from the last Update; the failed updater and the failed page update in
  // between add none.
  ASSERT_TRUE(calls.WaitFor(2));
}

// Gives the local date in the form that opens the log line, such as 2024/03/09. That is ten
// characters and a terminator, which fit in the buffer of 16.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char day[16];
  std::strftime(day, sizeof day, "%Y/%m/%d", &local);
  return day;
}

TEST_F(StoreTest, CallableOfTheWrongTypeEndsTheProcess) {
  // In this style each EXPECT_EXIT starts the test program again and runs this test up to its
  // statement, instead of going on in a bare fork, where threads started earlier would be missing.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string stamp = "^" + Today() + " [0-9][0-9]:[0-9][0-9]:[0-9][0-9] ";
  // No value is set after this, so the process has to end when the callable is handed over, not
  // when it would first be called.
  auto number = rt_->Store.New("counter", Value(0));
  EXPECT_EXIT(
      number->Subscribe([](std::string) {}), ::testing::ExitedWithCode(1),
      stamp +
          "invalid type for input parameter given in callback function\\. Expected int64, got string\n$");
  EXPECT_EXIT(
      number->Update([](double v) { return v; }), ::testing::ExitedWithCode(1),
      stamp +
          "invalid type for input parameter given in updater function\\. Expected int64, got float64\n$");
  // The parameter fits here, so only the separate check of the return type can end the process.
  EXPECT_EXIT(
      number->Update([](std::int64_t) { return std::string("x"); }), ::testing::ExitedWithCode(1),
      stamp +
          "invalid type for return parameter given in updater function\\. Expected int64, got string\n$");
  // A store made without a value has the type interface {}. A callback that takes bool is refused,
  // even though such a store could come to hold a bool.
  auto untyped = rt_->Store.New("counter");
  EXPECT_EXIT(
      untyped->Subscribe([](bool) {}), ::testing::ExitedWithCode(1),
      stamp +
          "invalid type for input parameter given in callback function\\. Expected interface \\{\\}, got bool\n$");
}

}  // namespace
}  // namespace quorin::runtime
