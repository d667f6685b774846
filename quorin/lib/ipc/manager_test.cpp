/*
 * Drives the message dispatcher from end to end: JSON texts as a page would send them go in
 * through Dispatch, and the tests check what comes out as hex answers, log lines, recorded calls
 * and renderer events. The fixture joins a real dispatcher and a real event hub to a fake renderer
 * and a fake binding registry, and each test swaps in the call answer it needs. Calls can run on
 * tasks of their own, so the tests wait for a response or a log line before they read results, and
 * compare order only where the dispatcher fixes it. The last tests use the responder, the message
 * type and the processor table without starting a dispatcher.
 */
#include "quorin/lib/ipc/manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quorin/lib/event/manager.h"
#include "quorin/testing/fake_binding_manager.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/response_sink.h"
#include "quorin/testing/wait.h"
#include "quorin/lib/logger/log.h"
#include "quorin/testing/log_capture.h"

namespace quorin {
// Readable failure messages for values.
void PrintTo(const Value& value, std::ostream* os) { *os << value.ToText(); }
}  // namespace quorin

namespace quorin::ipc {
namespace {

using namespace std::chrono_literals;

using testing::LogCapture;

// Turns a response's hex text back into JSON, so that expectations stay readable. Two digits make
// one byte, so "7b" gives '{'. A trailing single digit is ignored, and std::stoi throws on a pair
// that does not start with a hex digit.
std::string HexDecode(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// A real dispatcher and event hub around a fake renderer and a fake registry whose answer is the
// fixture's `answer` (set before Start).
class DispatcherTest : public ::testing::Test {
 protected:
  // The hub gets its renderer before the dispatcher gets the hub, so a message already queued
  // finds a started hub when the worker takes it up.
  void Start() {
    events->Start(&renderer);
    ipc->Start(events.get(), &bindings);
  }
  // The dispatcher goes first because it holds a plain pointer to the hub. The number of calls
  // begun is counted only after that, and as many finishing lines are then awaited: two
  // "Processing call" lines need two "Finished processing call" lines.
  void TearDown() override {
    ipc.reset();  // stops its worker if still running
    events.reset();
    // Call tasks are not waited for by the dispatcher; wait here so that none outlives the test's
    // fakes or logs into the next test.
    const auto started =
        logs.LinesStartingWith(R"(level=debug msg="[IPC] Processing call")").size();
    EXPECT_TRUE(logs.WaitForCount(R"(level=debug msg="[IPC] Finished processing call")", started));
  }

  // Members are destroyed in reverse order, so the log capture, declared first, outlasts
  // everything that may still write a line.
  LogCapture logs;
  // The default outcome is a text result and no error. Tests replace the whole function, often
  // with a lambda that refers to their own local variables.
  std::function<interfaces::CallResult(const messages::CallData&)> answer =
      [](const messages::CallData&) {
        return interfaces::CallResult{Value("Hello World!"), Error()};
      };
  testing::FakeRenderer renderer;
  // The lambda looks up `answer` at the time of the call rather than copying it here, which is why
  // a test can assign a new one after the fixture is built.
  testing::FakeBindingManager bindings{
      [this](const messages::CallData& call) { return answer(call); }};
  testing::ResponseSink sink;
  std::unique_ptr<event::Manager> events = event::NewManager();
  std::unique_ptr<Manager> ipc = NewManager();
};

// Pins the exact bytes of an answer, which is the response's JSON as lowercase hex, and checks
// that the binding name and the data text reach the registry unchanged.
TEST_F(DispatcherTest, WorkedExampleResponseText) {
  Start();
  ipc->Dispatch(
      R"({"type":"call","callbackID":"greet-42","payload":{"bindingName":"main.basic","data":"[]"}})",
      sink.Callback());
  ASSERT_TRUE(sink.WaitForResponses(1));
  EXPECT_EQ(
      sink.responses()[0],
      "7b2263616c6c6261636b6964223a2267726565742d3432222c2264617461223a2248656c6c6f20576f726c6421227d");
  ASSERT_EQ(bindings.calls().size(), 1u);
  EXPECT_EQ(bindings.calls()[0].BindingName, "main.basic");
  EXPECT_EQ(bindings.calls()[0].Data, "[]");
}

// The dispatcher's responder takes the response, so that an answer of megabytes is not held as
// value, JSON and hex text at once; the text has room for the letter a renderer puts before it.
TEST(ResponseTest, TakenOrNotTheResponseGivesTheSameTextWithRoomForALetter) {
  ipcResponse response = newSuccessResponse("greet-42", Value("Hello World!"));
  const std::string want =
      "7b2263616c6c6261636b6964223a2267726565742d3432222c2264617461223a2248656c6c6f20576f726c6421227d";
  // Called on a named response, Serialise only reads, so Data must still be there afterwards. The
  // second call, on an rvalue, may use up the value but has to give the same text.
  EXPECT_EQ(response.Serialise().value_or(""), want);
  ASSERT_TRUE(response.Data);
  auto taken = std::move(response).Serialise();
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, want);
  EXPECT_FALSE(response.Data);  // NOLINT(bugprone-use-after-move): let go of, as documented
  // One spare character of capacity is enough to put a letter in front without a new allocation
  // and copy of a large text.
  EXPECT_GT(taken->capacity(), taken->size());
}

// Each row pairs what a bound function gives back with the JSON the page gets. A missing result
// and a null result differ: the first leaves out "data", the second writes "data":null.
TEST_F(DispatcherTest, ResponseForEachCallOutcome) {
  const struct {
    const char* name;
    interfaces::CallResult outcome;
    const char* want;
  } cases[] = {
      {"no result leaves out data", {std::nullopt, Error()}, R"({"callbackid":"c"})"},
      {"null result is written", {Value(), Error()}, R"({"callbackid":"c","data":null})"},
      {"error", {std::nullopt, Error("no")}, R"({"callbackid":"c","error":"no"})"},
      // The page takes a response without error text for a success.
      {"empty error message has a fixed text",
       {std::nullopt, Error("")},
       R"({"callbackid":"c","error":"the call failed with an empty error message"})"},
      {"result without JSON form rejects the call",
       {Value(std::nan("")), Error()},
       R"({"callbackid":"c","error":"json: unsupported value: NaN"})"},
      {"nested infinity too",
       {Value(List{1, Map{{"x", -HUGE_VAL}}}), Error()},
       R"({"callbackid":"c","error":"json: unsupported value: -Inf"})"},
      {"error wins over a result", {Value(1), Error("bad")}, R"({"callbackid":"c","error":"bad"})"},
      {"composite result, escaped",
       {Value(Map{{"b", List{1.5, true}}, {"a", "<&>"}}), Error()},
       R"({"callbackid":"c","data":{"a":"\u003c\u0026\u003e","b":[1.5,true]}})"},
  };
  // The lambda reads `index` by reference, on the call's task. The loop waits for each answer
  // before it increments, so every call sees its own row.
  std::size_t index = 0;
  answer = [&](const messages::CallData&) { return cases[index].outcome; };
  ::testing::internal::CaptureStdout();
  Start();
  for (; index < std::size(cases); ++index) {
    SCOPED_TRACE(cases[index].name);
    // A fresh sink for each row makes responses()[0] this row's answer, whatever came before.
    testing::ResponseSink one;
    ipc->Dispatch(R"({"type":"call","callbackID":"c","payload":{"bindingName":"main.f"}})",
                  one.Callback());
    ASSERT_TRUE(one.WaitForResponses(1));
    EXPECT_EQ(HexDecode(one.responses()[0]), cases[index].want);
  }
  // A failed encoding is one whole log line each, and nothing is written beside the log.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // Only the NaN and the infinity rows fail to encode, hence two lines. The rows in which the call
  // itself reports an error are ordinary outcomes and log nothing at error level.
  EXPECT_EQ(logs.LinesStartingWith("level=error").size(), 2u);
  EXPECT_TRUE(logs.WaitForLine(
      R"(level=error msg="[IPC] Could not send the result of a call" callbackid=c error="json: unsupported value: NaN")"));
}

// The worker and the call's task each log about the same message, and the shared 1D number is what
// ties their lines together. Numbers count up from 1 per dispatcher.
TEST_F(DispatcherTest, CallLogLinesShareTheMessageID) {
  Start();
  ipc->Dispatch(
      R"({"type":"call","callbackID":"greet-42","payload":{"bindingName":"main.basic","data":"[]"}})",
      sink.Callback());
  // These are the last lines of the call's task and of the worker. Both must be there before the
  // lines are copied, or the count of six could come up short.
  ASSERT_TRUE(logs.WaitForLine(R"(level=debug msg="[IPC] Finished processing call" 1D=1)"));
  ASSERT_TRUE(logs.WaitForLine(R"(level=debug msg="[IPC] Finished processing message" 1D=1)"));
  const auto lines = logs.LinesStartingWith("level=debug msg=\"[IPC]");
  const std::vector<std::string> want = {
      R"(level=debug msg="[IPC] Message received" payload="{main.basic []}" type=call)",
      R"(level=debug msg="[IPC] Processing message" 1D=1)",
      R"(level=debug msg="[IPC] Processing call" 1D=1 bindingName=main.basic data="[]")",
      R"(level=debug msg="[IPC] Finished processing message" 1D=1)",
      R"(level=debug msg="[IPC] processed call" err="<nil>" result="Hello World!")",
      R"(level=debug msg="[IPC] Finished processing call" 1D=1)",
  };
  // The call task runs alongside the worker: only the order within each task is fixed.
  ASSERT_EQ(lines.size(), want.size());
  for (const auto& line : want) EXPECT_NE(std::ranges::find(lines, line), lines.end()) << line;
  // The worker's four lines are in order, and so are the task's last two. Nothing is compared
  // between "Finished processing message" and "processed call", as either may come first.
  EXPECT_LT(std::ranges::find(lines, want[0]), std::ranges::find(lines, want[1]));
  EXPECT_LT(std::ranges::find(lines, want[1]), std::ranges::find(lines, want[2]));
  EXPECT_LT(std::ranges::find(lines, want[2]), std::ranges::find(lines, want[3]));
  EXPECT_LT(std::ranges::find(lines, want[4]), std::ranges::find(lines, want[5]));

  // A log message is never answered, so it can be sent without a callback. Its 1D=2 shows that the
  // number moves on with each message.
  ipc->Dispatch(R"({"type":"log","payload":{"level":"info","message":"next"}})", nullptr);
  EXPECT_TRUE(logs.WaitForLine(R"(level=debug msg="[IPC] Finished processing message" 1D=2)"));
}

// Each row gives a text and the reason expected in the log. A row is marked answered only if the
// whole text parses, the type is "call" and the callback ID is a non-empty string. The row ending
// in "x": has a readable ID near its start but is cut off, so it gets no answer.
TEST_F(DispatcherTest, RejectedMessagesAreLoggedAndDropped) {
  // Refused calls whose type and callback ID could be read are answered with the reason; every
  // other message is dropped.
  const struct {
    std::string text;
    const char* error;
    bool answered = false;
  } cases[] = {
      {"not json", "invalid character 'o' in literal null (expecting 'u')"},
      {"", "unexpected end of JSON input"},
      {R"({"type":"log","payload":{"level":"info","message":"hi"}} x)",
       "invalid character 'x' after top-level value"},
      // The reader's tokenizer stops at a NUL: what follows must still count. (The error as the
      // log line quotes it, its backslash doubled.)
      {std::string(R"({"type":"log","payload":{"level":"info","message":"hi"}})") + '\0' + "x",
       R"(invalid character '\\x00' after top-level value)"},
      {"[1]", "json: cannot unmarshal array into value of type ipcMessage"},
      {R"({"type":"Call","callbackID":"c","payload":{"bindingName":"main.basic"}})",
       "unknown message type: Call"},
      {R"({"callbackID":"c","payload":{}})", "unknown message type: "},
      {R"({"type":1,"payload":{}})",
       "json: cannot unmarshal number into field ipcMessage.type of type string"},
      {R"({"type":"call","callbackID":7,"payload":{"bindingName":"main.basic"}})",
       "json: cannot unmarshal number into field ipcMessage.callbackID of type string"},
      {R"({"type":"call","callbackID":"c","payload":{"data":"[]"}})",
       "bindingName not given in call", true},
      {R"({"type":"call","callbackID":"c","payload":{"bindingName":null}})",
       "bindingName not given in call", true},
      {R"({"type":"call","callbackID":"c","payload":{"bindingName":3}})",
       "json: cannot unmarshal number into payload member bindingName of type string", true},
      {R"({"type":"call","callbackID":"c","payload":{"bindingName":"main.basic","data":[]}})",
       "json: cannot unmarshal array into payload member data of type string", true},
      {R"({"type":"call","callbackID":"c"})", "payload not given in call message", true},
      {R"({"type":"call","callbackID":"c","payload":"main.basic"})",
       "json: cannot unmarshal string into payload of type object", true},
      {R"({"type":"call","payload":{"data":"[]"}})", "bindingName not given in call"},
      {R"({"type":"call","callbackID":"","payload":{"data":"[]"}})",
       "bindingName not given in call"},
      {R"({"type":"call","callbackID":"c","payload":{"data":"[]"},"x":)",
       "unexpected end of JSON input"},
      {R"({"type":"event","payload":{"name":"e","data":"{}"}})",
       "json: cannot unmarshal object into value of type []interface {}"},
      {R"({"type":"event","payload":{"name":"e","data":"[1,"}})", "unexpected end of JSON input"},
      {R"({"type":"event","payload":{"name":"e"}})", "data not given in event"},
      {R"({"type":"event","payload":{"data":"[]"}})", "name not given in event"},
      {R"({"type":"log","payload":{"message":"m"}})", "level not given in log"},
      {R"({"type":"log","payload":{"level":"info","message":false}})",
       "json: cannot unmarshal bool into payload member message of type string"},
  };
  Start();
  for (const auto& c : cases) ipc->Dispatch(c.text, sink.Callback());
  // A message after them all: once it is through, anything queued by mistake would be too.
  ipc->Dispatch(R"({"type":"log","payload":{"level":"info","message":"sentinel"}})",
                sink.Callback());
  ASSERT_TRUE(logs.WaitForLine("level=info msg=sentinel"));

  const auto rejected =
      logs.LinesStartingWith(R"(level=error msg="[IPC] Could not understand incoming message! ")");
  // There is one error line per row, in the order of dispatch, which lets the loop below pair
  // rejected[i] with cases[i].
  ASSERT_EQ(rejected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    // Only the start of the line is compared, up to the message field, because the log quotes and
    // escapes the original text there. The first row is compared whole further down.
    EXPECT_TRUE(rejected[i].starts_with(
        std::string(R"(level=error msg="[IPC] Could not understand incoming message! " error=")") +
        cases[i].error + "\" message="))
        << rejected[i];
  }
  EXPECT_EQ(
      rejected[0],
      R"x(level=error msg="[IPC] Could not understand incoming message! " error="invalid character 'o' in literal null (expecting 'u')" message="not json")x");
  // The expected answers are built from the same error texts as the log lines. They go into the
  // JSON as they stand, which works because no answered row's reason contains a quote or a
  // backslash.
  std::vector<std::string> answers;
  for (const auto& c : cases) {
    if (c.answered)
      answers.push_back(std::string(R"({"callbackid":"c","error":")") + c.error + "\"}");
  }
  std::vector<std::string> responses;
  for (const auto& r : sink.responses()) responses.push_back(HexDecode(r));
  // Nothing waits for the sink here: refusals must already have been answered, in order, by the
  // time the sentinel's line is logged.
  EXPECT_EQ(responses, answers);
  EXPECT_TRUE(bindings.calls().empty());
  EXPECT_TRUE(renderer.events().empty());
  // The one accepted message is the sentinel. A second "Message received" line would mean that a
  // refused text had got into the queue.
  EXPECT_TRUE(
      logs.LinesStartingWith("level=debug msg=\"[IPC] Message received\" payload=").size() == 1);
}

// "TYPE", "Payload" and "CALLBACKID" are all understood, but "BindingName" inside the payload is
// not "bindingName", so call x-2 is refused as having no name.
TEST_F(DispatcherTest, TopLevelKeysIgnoreCasePayloadMembersDoNot) {
  Start();
  ipc->Dispatch(R"({"TYPE":"log","Payload":{"level":"info","message":"hi"}})", sink.Callback());
  ipc->Dispatch(R"({"Type":"call","CALLBACKID":"x-1","payload":{"bindingName":"main.basic"}})",
                sink.Callback());
  ipc->Dispatch(R"({"type":"call","callbackID":"x-2","payload":{"BindingName":"main.basic"}})",
                sink.Callback());
  ASSERT_TRUE(logs.WaitForLine("level=info msg=hi"));
  ASSERT_TRUE(sink.WaitForResponses(2));
  std::vector<std::string> responses;
  for (const auto& r : sink.responses()) responses.push_back(HexDecode(r));
  // The call x-1 is answered from its own task while x-2 is refused without running, so their
  // answers may arrive in either order. Sorting makes the comparison stable.
  std::ranges::sort(responses);
  EXPECT_EQ(responses, (std::vector<std::string>{
                           R"({"callbackid":"x-1","data":"Hello World!"})",
                           R"({"callbackid":"x-2","error":"bindingName not given in call"})"}));
  EXPECT_EQ(
      logs.LinesStartingWith(
              R"(level=error msg="[IPC] Could not understand incoming message! " error="bindingName not given in call")")
          .size(),
      1u);
}

// Four level names are accepted, in exactly this spelling. Anything else, even "warn" or "INFO",
// becomes an error line that keeps the level and the text as fields, so the page's message is not
// lost.
TEST_F(DispatcherTest, PageLogLevels) {
  const struct {
    const char* level;
    const char* want;
  } cases[] = {
      {"debug", "level=debug msg=d"},
      {"info", "level=info msg=i"},
      {"warning", "level=warning msg=w"},
      {"error", "level=error msg=e"},
      {"warn", "level=error msg=\"Invalid log level sent\" fields.level=warn message=m"},
      {"panic", "level=error msg=\"Invalid log level sent\" fields.level=panic message=m"},
      {"INFO", "level=error msg=\"Invalid log level sent\" fields.level=INFO message=m"},
  };
  Start();
  for (const auto& c : cases) {
    const std::string level = c.level;
    // Accepted levels send their own first letter as the message, so "warning" sends "w" and is
    // expected as msg=w. The refused ones send "m".
    const std::string text =
        level == "debug" || level == "info" || level == "warning" || level == "error"
            ? std::string(1, level[0])
            : "m";
    ipc->Dispatch(
        R"({"type":"log","payload":{"level":")" + level + R"(","message":")" + text + R"("}})",
        sink.Callback());
  }
  // The table has seven rows, so the finishing line of message 7 means that all of them have been
  // logged.
  ASSERT_TRUE(logs.WaitForLine(R"(level=debug msg="[IPC] Finished processing message" 1D=7)"));
  std::vector<std::string> page_lines;
  // Drops the lines of the dispatcher and the hub, leaving what the page's messages produced. The
  // order is compared too, since the messages must be logged in the order they were sent.
  for (const auto& line : logs.lines())
    if (line.find("[IPC]") == std::string::npos && line.find("[Events]") == std::string::npos)
      page_lines.push_back(line);
  std::vector<std::string> want;
  for (const auto& c : cases) want.push_back(c.want);
  EXPECT_EQ(page_lines, want);
  EXPECT_TRUE(sink.responses().empty());
}

TEST_F(DispatcherTest, FatalPageLogEndsTheProcess) {
  // In the "threadsafe" style the child process runs the test again from its start instead of
  // continuing from a fork, which matters because the code under test starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        logger::Output output;
        output.write = [](std::string_view line) {
          std::fwrite(line.data(), 1, line.size(), stderr);
        };
        output.is_terminal = [] { return false; };
        logger::SetOutputForTesting(output);
        Start();
        ipc->Dispatch(R"({"type":"log","payload":{"level":"fatal","message":"bye"}})", nullptr);
        for (;;) std::this_thread::sleep_for(1s);  // the worker ends the process
      },
      ::testing::ExitedWithCode(1), "level=fatal msg=bye");
}

// An event's data is a JSON text inside the JSON message and is decoded a second time into a list.
// The text "null" is accepted and becomes an empty list, not a null value.
TEST_F(DispatcherTest, PageEventsReachTheHub) {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<List> received;
  events->On("clicked", [&](const List& data) {
    std::lock_guard lock(mu);
    received = data;
    cv.notify_all();
  });
  Start();
  ipc->Dispatch(R"({"type":"event","payload":{"name":"clicked","data":"[1,\"two\"]"}})",
                sink.Callback());
  ipc->Dispatch(R"({"type":"event","payload":{"name":"empty","data":"null"}})", sink.Callback());
  // The listener and the renderer are told separately, so each is waited for by itself.
  ASSERT_TRUE(testing::WaitFor(mu, cv, [&] { return received.has_value(); }));
  EXPECT_EQ(*received, (List{1.0, "two"}));
  ASSERT_TRUE(renderer.WaitForEvents(2));
  EXPECT_EQ(renderer.events()[0].Name, "clicked");
  EXPECT_EQ(renderer.events()[1].Name, "empty");
  EXPECT_EQ(renderer.events()[1].Data, Value(List{}));
  // The finishing line of the second event is awaited first, so that both "Processing event" lines
  // are in the log when they are compared.
  EXPECT_TRUE(logs.WaitForLine(R"(level=debug msg="[IPC] Finished processing event" name=empty)"));
  EXPECT_EQ(logs.LinesStartingWith(R"(level=debug msg="[IPC] Processing event")"),
            (std::vector<std::string>{
                R"(level=debug msg="[IPC] Processing event" data="[1 two]" name=clicked)",
                R"(level=debug msg="[IPC] Processing event" data="[]" name=empty)"}));
  EXPECT_TRUE(sink.responses().empty());
}

// What reaches the renderer, in order: an event a call emitted on its task comes before the call's
// answer, even with a hub that is slow to pass events on; an event from another task does not
// hold the answer back.
TEST_F(DispatcherTest, EventsACallEmitsGoBeforeItsAnswer) {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> order;
  // Events and answers are noted from different threads into one list. The list's order under the
  // mutex is the order the test judges.
  auto note = [&](std::string what) {
    std::lock_guard lock(mu);
    order.push_back(std::move(what));
    cv.notify_all();
  };
  renderer.set_on_notify([&](const messages::EventData& event) {
    // The hub stalls on the events; without the fence the answers would overtake them.
    if (event.Name != "elsewhere") std::this_thread::sleep_for(50ms);
    note("event " + event.Name);
  });
  std::atomic<bool> elsewhere_may_go = false;
  std::thread elsewhere;
  // Joined however the test ends, so that the thread never outlives what it refers to.
  struct JoinAtEnd {
    std::atomic<bool>& go;
    std::thread& thread;
    ~JoinAtEnd() {
      go = true;
      if (thread.joinable()) thread.join();
    }
  } join_at_end{elsewhere_may_go, elsewhere};
  // "main.emits" emits on the call's own task, so its answer has to wait. Any other name emits
  // from a new thread, which holds its event back until the test allows it.
  answer = [&](const messages::CallData& call) {
    if (call.BindingName == "main.emits") {
      events->Emit("first");
      events->Emit("second");
    } else {
      elsewhere = std::thread([&] {
        while (!elsewhere_may_go) std::this_thread::yield();
        events->Emit("elsewhere");
      });
    }
    return interfaces::CallResult{Value("done"), Error()};
  };
  // Builds a callback that notes a label instead of the response text. The label is copied, since
  // the callback runs after this function has returned.
  auto answered = [&](std::string what) {
    return [&note, what](const std::string&) {
      note(what);
      return Error();
    };
  };
  Start();
  ipc->Dispatch(
      R"({"type":"call","callbackID":"a","payload":{"bindingName":"main.emits","data":"[]"}})",
      answered("answer emits"));
  // Two events and one answer make three entries. Waiting for them before the second call keeps
  // the two calls from mixing in the list.
  ASSERT_TRUE(testing::WaitFor(mu, cv, [&] { return order.size() == 3; }));
  // The other task's event waits for the answer here, so the fence must not wait for it.
  ipc->Dispatch(
      R"({"type":"call","callbackID":"b","payload":{"bindingName":"main.other","data":"[]"}})",
      answered("answer other"));
  ASSERT_TRUE(testing::WaitFor(mu, cv, [&] { return order.size() == 4; }));
  elsewhere_may_go = true;
  // The fifth entry is the event of the other thread, let go only after "answer other" was noted.
  // If the answer had waited for that event, the wait for four entries would have failed.
  ASSERT_TRUE(testing::WaitFor(mu, cv, [&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<std::string>{"event first", "event second", "answer emits",
                                             "answer other", "event elsewhere"}));
}

// The slow call is sent first and blocks in the registry, yet the fast one is answered. This needs
// calls to run apart from the worker and from each other.
TEST_F(DispatcherTest, SlowCallDoesNotHoldUpTheNextOne) {
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  answer = [&](const messages::CallData& call) {
    if (call.BindingName == "main.slow") {
      std::unique_lock lock(mu);
      // The limit of five seconds lets the call end even if the test fails before it sets
      // `release`.
      cv.wait_for(lock, 5s, [&] { return release; });
    }
    return interfaces::CallResult{Value(call.BindingName), Error()};
  };
  Start();
  ipc->Dispatch(R"({"type":"call","callbackID":"s","payload":{"bindingName":"main.slow"}})",
                sink.Callback());
  ipc->Dispatch(R"({"type":"call","callbackID":"f","payload":{"bindingName":"main.fast"}})",
                sink.Callback());
  ASSERT_TRUE(sink.WaitForResponses(1));
  EXPECT_EQ(HexDecode(sink.responses()[0]), R"({"callbackid":"f","data":"main.fast"})");
  {
    // The flag changes under the mutex the waiting call uses, so the change cannot fall between
    // its check and its sleep and be missed.
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(sink.WaitForResponses(2));
  EXPECT_EQ(HexDecode(sink.responses()[1]), R"({"callbackid":"s","data":"main.slow"})");
}

// A call the application marked brief runs on the thread that delivers it, and is answered before
// Dispatch returns; any other call runs on a task of its own. Internal and unknown names are never
// brief (the fake's list decides here; the registry's rules are tested with the registry).
TEST_F(DispatcherTest, BriefCallsRunWhereTheyAreDelivered) {
  // Only "main.quick" is marked. "main.other" between the two quick calls shows that the choice is
  // made anew for each call.
  bindings.MarkBrief("main.quick");
  std::mutex mu;
  std::vector<std::thread::id> ranOn;
  answer = [&](const messages::CallData& call) {
    std::lock_guard lock(mu);
    ranOn.push_back(std::this_thread::get_id());
    return interfaces::CallResult{Value(call.BindingName), Error()};
  };
  Start();
  const struct {
    const char* name;
    bool here;
  } cases[] = {{"main.quick", true}, {"main.other", false}, {"main.quick", true}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    ipc->Dispatch(std::string(R"({"type":"call","callbackID":"c","payload":{"bindingName":")") +
                      cases[i].name + R"("}})",
                  sink.Callback());
    // For a brief call the answer is looked for without waiting, because a wait would hide an
    // answer that came late. The other kind may or may not have answered by now, so nothing is
    // checked.
    if (cases[i].here) {
      EXPECT_EQ(sink.responses().size(), i + 1) << "answered before Dispatch returned";
    }
    ASSERT_TRUE(sink.WaitForResponses(i + 1));
    std::lock_guard lock(mu);
    ASSERT_EQ(ranOn.size(), i + 1);
    // ranOn[i] is the thread that ran call i. It must equal the test's thread exactly when the row
    // says `here`.
    EXPECT_EQ(ranOn[i] == std::this_thread::get_id(), cases[i].here);
  }
}

// Holds whoever enters (the dispatcher's turn, inside the hub) until the test opens it.
class Gate {
 public:
  // The mark is set and the wait begun under one lock, so an Open that comes early is still seen:
  // the predicate is checked before sleeping.
  void Enter() {
    std::unique_lock lock(mu_);
    entered_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  bool WaitUntilEntered() {
    return testing::WaitFor(mu_, cv_, [&] { return entered_; });
  }
  void Open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool entered_ = false;
  bool open_ = false;
};

// A brief call that emits is answered after its events, as any call is, but Dispatch does not
// wait for them: it may run on the window's main thread, which the hub may be waiting for.
TEST_F(DispatcherTest, ABriefCallThatEmitsLeavesTheWaitForItsEventsToATask) {
  bindings.MarkBrief("main.emits");
  // Blocks the hub inside the renderer's notification. Until it opens, "event first" cannot be
  // noted, and so neither can an answer that rightly waits for it.
  Gate hub;
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> order;
  auto note = [&](std::string what) {
    std::lock_guard lock(mu);
    order.push_back(std::move(what));
    cv.notify_all();
  };
  renderer.set_on_notify([&](const messages::EventData& event) {
    hub.Enter();
    note("event " + event.Name);
  });
  answer = [&](const messages::CallData&) {
    events->Emit("first");
    return interfaces::CallResult{Value("done"), Error()};
  };
  Start();
  // Dispatch runs on a thread of its own so that, if it did wait for the hub, the test could still
  // open the gate and report the failure instead of hanging.
  std::thread caller([&] {
    ipc->Dispatch(
        R"({"type":"call","callbackID":"a","payload":{"bindingName":"main.emits","data":"[]"}})",
        [&](const std::string&) {
          note("answer");
          return Error();
        });
    note("dispatched");
  });
  // With the gate closed, the only entry that can properly appear is "dispatched", so a non-empty
  // list means Dispatch has returned.
  const bool returned = testing::WaitFor(mu, cv, [&] { return !order.empty(); });
  // Opened before the join and whatever the result was, since the join could not end while
  // Dispatch was still waiting for the hub.
  hub.Open();
  caller.join();
  EXPECT_TRUE(returned) << "Dispatch waited for the hub";
  ASSERT_TRUE(testing::WaitFor(mu, cv, [&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"dispatched", "event first", "answer"}));
}

// Calls keep no order among themselves, but one still comes after every message before it: here
// it waits while an earlier event is being handed to the hub.
TEST_F(DispatcherTest, ACallWaitsForTheMessagesBeforeIt) {
  // Stands in for the real hub so that the moment of the handover can be held open. Start of the
  // fixture is not used below because it would pass the real hub to the dispatcher.
  testing::FakeEventManager hub;
  Gate gate;
  hub.on_emit = [&](const std::string&) { gate.Enter(); };  // recorded once the gate opens
  std::atomic<bool> eventPushedFirst = false;
  answer = [&](const messages::CallData&) {
    // Taken while the call runs: the count is 1 only if the event's handover was over by then.
    eventPushedFirst = hub.Count("first") == 1;
    return interfaces::CallResult{Value("done"), Error()};
  };
  events->Start(&renderer);
  ipc->Start(&hub, &bindings);
  // Dispatch may stay inside the gated hub, so the event is sent from a second thread and the
  // test's thread remains free to send the call.
  std::thread eventSender([&] {
    ipc->Dispatch(R"({"type":"event","payload":{"name":"first","data":"[]"}})", sink.Callback());
  });
  // Not an ASSERT: returning with the sender still held in the hub would end the test run.
  EXPECT_TRUE(gate.WaitUntilEntered());
  ipc->Dispatch(R"({"type":"call","callbackID":"c","payload":{"bindingName":"main.basic"}})",
                sink.Callback());
  // A check that nothing happens needs a time limit, and its 200 ms are spent in full whenever the
  // test passes. The empty call list shows that the call has not run, not merely that its answer
  // is missing.
  EXPECT_FALSE(sink.WaitForResponses(1, 200ms));
  EXPECT_TRUE(bindings.calls().empty());
  gate.Open();
  eventSender.join();
  ASSERT_TRUE(sink.WaitForResponses(1));
  EXPECT_TRUE(eventPushedFirst);
}

// A missing callback ID does not make a call invalid. With no answer to wait for, the task's
// finishing line marks the point at which the sink can be checked.
TEST_F(DispatcherTest, CallWithoutCallbackIDRunsButIsNotAnswered) {
  Start();
  ipc->Dispatch(R"({"type":"call","payload":{"bindingName":"main.basic"}})", sink.Callback());
  ASSERT_TRUE(logs.WaitForLine(R"(level=debug msg="[IPC] Finished processing call" 1D=1)"));
  EXPECT_EQ(bindings.calls().size(), 1u);
  EXPECT_TRUE(sink.responses().empty());
}

// Dispatch may be called before Start: the message is kept, neither handled nor dropped, until the
// worker runs.
TEST_F(DispatcherTest, MessagesBeforeStartWaitForTheWorker) {
  ipc->Dispatch(R"({"type":"log","payload":{"level":"info","message":"early"}})", sink.Callback());
  EXPECT_EQ(logs.LinesStartingWith("level=info msg=early").size(), 0u);
  Start();
  EXPECT_TRUE(logs.WaitForLine("level=info msg=early"));
}

// The log has to show "Shutdown called" before the worker's "Stopping". Whatever is dispatched
// afterwards is dropped without an answer, a call or a log line of its own.
TEST_F(DispatcherTest, ShutdownStopsTheWorkerFirst) {
  Start();
  ipc->Shutdown();
  // Shutdown has waited for the worker, so the worker's last line is already there.
  const auto lines = logs.LinesStartingWith(R"(level=debug msg="[IPC] )");
  const auto called = std::ranges::find(lines, R"(level=debug msg="[IPC] Shutdown called")");
  const auto stopping = std::ranges::find(lines, R"(level=debug msg="[IPC] Stopping")");
  ASSERT_NE(called, lines.end());
  ASSERT_NE(stopping, lines.end());
  EXPECT_LT(called, stopping);
  EXPECT_NE(std::ranges::find(lines, R"(level=debug msg="[IPC] Waiting of main loop shutdown")"),
            lines.end());
  ipc->Dispatch(R"({"type":"call","callbackID":"late","payload":{"bindingName":"main.basic"}})",
                sink.Callback());
  ipc->Dispatch(R"({"type":"log","payload":{"level":"info","message":"late"}})", sink.Callback());
  EXPECT_FALSE(sink.WaitForResponses(1, 200ms));
  EXPECT_TRUE(bindings.calls().empty());
  EXPECT_TRUE(logs.LinesStartingWith("level=info msg=late").empty());
}

// An Opaque value cannot be written as JSON. The responder then sends an error response under the
// same callback ID, so that the page's call is settled rather than left waiting.
TEST(SendResponseTest, ResponseWithoutJSONFormIsAnsweredWithTheEncodersText) {
  LogCapture logs;
  auto manager = NewManager();
  std::vector<std::string> sent;
  auto responder = manager->SendResponse([&](const std::string& text) {
    sent.push_back(HexDecode(text));
    return Error();
  });
  ::testing::internal::CaptureStdout();
  Error err = responder(newSuccessResponse("c", Value(Opaque{"func()"})));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // The callback reported no error and the substitute was delivered, yet the caller is still told
  // that its own response could not be encoded.
  EXPECT_EQ(err.message(), "json: unsupported type: func()");
  EXPECT_EQ(sent, std::vector<std::string>{
                      R"x({"callbackid":"c","error":"json: unsupported type: func()"})x"});
  EXPECT_EQ(
      logs.lines(),
      std::vector<std::string>{
          R"x(level=error msg="[IPC] Could not send the result of a call" callbackid=c error="json: unsupported type: func()")x"});
}

// When encoding works but delivery fails, the callback's own error comes back to the caller
// unchanged.
TEST(SendResponseTest, CallbackErrorIsReturned) {
  auto manager = NewManager();
  auto responder = manager->SendResponse([](const std::string&) { return Error("closed"); });
  EXPECT_EQ(responder(newErrorResponse("c", "no")).message(), "closed");
}

// Without an ID neither kind of response reaches the responder, and the caller gets an error
// instead. An Error tests true when it holds one, so EXPECT_TRUE here expects a failure.
TEST(MessageTest, ReturningNeedsACallbackID) {
  ipcMessage message;
  int sent = 0;
  message.sendResponse = [&](const ipcResponse&) {
    ++sent;
    return Error();
  };
  EXPECT_EQ(message.ReturnError("x").message(),
            "attempted to return error to message with no Callback ID");
  EXPECT_TRUE(message.ReturnSuccess(Value(1)));
  EXPECT_EQ(sent, 0);
  // The same message works as soon as it has an ID: the count goes from 0 to 1, which shows that
  // the earlier attempts sent nothing.
  message.CallbackID = "id";
  EXPECT_FALSE(message.ReturnSuccess(Value(1)));
  EXPECT_EQ(sent, 1);
}

// The size check makes a newly added type fail here until it is listed, and the addresses pin
// which processor serves which name.
TEST(MessageTest, ProcessorTableHasTheThreeTypes) {
  EXPECT_EQ(messageProcessors.size(), 3u);
  EXPECT_EQ(messageProcessors.at("call"), &processCallData);
  EXPECT_EQ(messageProcessors.at("event"), &processEventData);
  EXPECT_EQ(messageProcessors.at("log"), &processLogData);
}

}  // namespace
}  // namespace quorin::ipc
