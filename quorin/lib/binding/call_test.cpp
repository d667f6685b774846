// Executing calls: routing by name, reading the argument list, conversions and null rules,
// outcomes by declared results, and faults inside bound code.

#include <gtest/gtest.h>

#include <atomic>
#include <expected>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "quorin/lib/binding/bind.h"
#include "quorin/lib/binding/manager.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/log_capture.h"
#include "quorin/lib/core/json.h"

namespace {

// Parameter type of main.area. A JSON object is not converted to it, so the table expects an error
// for {"x":2,"y":3}, while null gives the default point, whose product is 0.
struct CallPoint {
  int x = 0;
  int y = 0;
};

// Its parameters cover the null rule for methods from both sides: Twice takes an int and must
// refuse null, while IsAbsent and Count take a pointer and a list and must accept it.
struct Calc {
  int Twice(int n) { return 2 * n; }
  bool IsAbsent(int* p) { return p == nullptr; }
  std::size_t Count(const std::vector<std::string>& items) { return items.size(); }
};
QUORIN_METHODS(Calc, Twice, IsAbsent, Count)

}  // namespace

namespace quorin::binding {
namespace {

class CallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager->Bind(Function("main.basic", [] { return std::string("Hello World!"); }));
    manager->Bind(Function("main.echoInt", [](int n) { return n; }));
    manager->Bind(Function("main.echoInt64", [](std::int64_t n) { return n; }));
    manager->Bind(Function("main.text", [](const std::string& s) { return s; }));
    manager->Bind(Function(
        "main.bytes", [](std::vector<std::uint8_t> b) { return std::string(b.begin(), b.end()); }));
    manager->Bind(Function("main.join", [](std::vector<std::string> parts) {
      std::string out;
      for (const auto& p : parts) out += p;
      return out;
    }));
    manager->Bind(Function("main.area", [](CallPoint p) { return p.x * p.y; }));
    manager->Bind(Function("main.both", [](bool b, double d) {
      return std::string(b ? "true " : "false ") + std::to_string(d);
    }));
    manager->Bind(Function("main.nothing", [] {}));
    manager->Bind(Function("main.errorSet", [] { return Error("it failed"); }));
    manager->Bind(Function("main.errorUnset", [] { return Error(); }));
    manager->Bind(Function("main.pairSet", [] { return std::tuple<int, Error>{7, Error("no")}; }));
    manager->Bind(Function("main.pairUnset", [] { return std::tuple<int, Error>{7, Error()}; }));
    manager->Bind(Function("main.expectedSet", []() -> std::expected<int, Error> {
      return std::unexpected(Error("gone"));
    }));
    manager->Bind(Function("main.expectedUnset", []() -> std::expected<int, Error> { return 8; }));
    manager->Bind(Function("main.voidExpected", []() -> std::expected<void, Error> {
      return std::unexpected(Error("v"));
    }));
    manager->Bind(Function("main.throws", []() -> int { throw std::runtime_error("boom"); }));
    manager->Bind(Function("main.throwsInt", []() -> int { throw 42; }));
    manager->Bind(Function("main.any", [](Value v) { return v; }));
    manager->Bind(Function("main.tenth", [] { return 0.1f; }));
    manager->Bind(Describe(&calc));
    ASSERT_FALSE(manager->Start(&renderer, {}));
  }

  interfaces::CallResult Call(const std::string& name, const std::string& data) {
    return manager->ProcessCall({name, data});
  }

  testing::LogCapture logs{"debug"};
  testing::FakeRenderer renderer;
  Calc calc;
  std::unique_ptr<Manager> manager = NewManager("");
};

// `levels` lists, one inside the other, as JSON text.
std::string Nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

struct CallCase {
  std::string name;
  std::string data;
  std::optional<Value> result;
  std::string error;  // empty: no error
};

// Runs every row against the same manager, so a call that fails or throws must not disturb the
// rows after it.
TEST_F(CallTest, Outcomes) {
  // Some rows sit on exact limits. Nested(999) inside the argument list makes 1000 levels and is
  // read, while Nested(1000) makes 1001 and is refused. 9007199254740993 is 2^53 + 1, which a
  // double cannot hold, so echoInt64 returns 2^53. 1e10 exceeds the largest 32-bit int,
  // 2147483647, and must be reported, not wrapped. "[] trailing" succeeds because text after the
  // first JSON value does not count.
  const std::vector<CallCase> cases = {
      // Routing by the number of dots.
      {"basic", "[]", std::nullopt, "Invalid binding name 'basic'"},
      {"main.basic", "[]", Value("Hello World!"), ""},
      {"main.missing", "[]", std::nullopt, "Invalid function name 'main.missing'"},
      {"main.Calc.Missing", "[]", std::nullopt, "Invalid method name 'main.Calc.Missing'"},
      {"one.two.three.four", "[]", std::nullopt, "Invalid call signature 'one.two.three.four'"},
      {"a.b.c.d.e", "[]", std::nullopt, "Invalid binding name 'a.b.c.d.e'"},
      // Reading the argument list.
      {"main.basic", "null", Value("Hello World!"), ""},
      {"main.basic", "[] trailing", Value("Hello World!"), ""},
      {"main.basic", "", std::nullopt, "Invalid data passed to method call: EOF"},
      {"main.basic", "{}", std::nullopt,
       "Invalid data passed to method call: cannot read an object as the argument list"},
      {"main.basic", "2", std::nullopt,
       "Invalid data passed to method call: cannot read a number as the argument list"},
      {"main.basic", "[1]", std::nullopt,
       "Invalid number of parameters given to main.basic. Expected 0 but got 1"},
      {"main.echoInt", "[]", std::nullopt,
       "Invalid number of parameters given to main.echoInt. Expected 1 but got 0"},
      // Conversions.
      {"main.echoInt", "[2.9]", Value(2), ""},
      {"main.echoInt", "[-2.9]", Value(-2), ""},
      {"main.echoInt", "[null]", Value(0), ""},
      {"main.echoInt", "[\"2\"]", std::nullopt,
       "value of type string cannot be converted to type int for parameter 1 of function "
       "main.echoInt"},
      {"main.echoInt", "[1e10]", std::nullopt,
       "value 10000000000 overflows type int for parameter 1 of function main.echoInt"},
      {"main.echoInt64", "[9007199254740993]", Value(std::int64_t{9007199254740992}), ""},
      {"main.text", "[\"h\\u00e9\"]", Value("h\xc3\xa9"), ""},
      {"main.text", "[null]", Value(""), ""},
      {"main.bytes", "[\"hi\"]", Value("hi"), ""},
      {"main.join", "[[\"a\",\"b\"]]", std::nullopt,
       "value of type []interface {} cannot be converted to type []string for parameter 1 of "
       "function main.join"},
      {"main.join", "[null]", Value(""), ""},
      {"main.area", "[{\"x\":2,\"y\":3}]", std::nullopt,
       "value of type map[string]interface {} cannot be converted to type main.CallPoint for "
       "parameter 1 of function main.area"},
      {"main.area", "[null]", Value(0), ""},
      {"main.both", "[true, 0.5]", Value("true 0.500000"), ""},
      {"main.both", "[1, 0.5]", std::nullopt,
       "value of type float64 cannot be converted to type bool for parameter 1 of function "
       "main.both"},
      // Null for method parameters.
      {"main.Calc.Twice", "[4]", Value(8), ""},
      {"main.Calc.Twice", "[null]", std::nullopt,
       "Unable to use null value for parameter 1 of method main.Calc.Twice"},
      {"main.Calc.IsAbsent", "[null]", Value(true), ""},
      {"main.Calc.Count", "[null]", Value(std::uint64_t{0}), ""},
      // Outcomes by declared results.
      {"main.nothing", "[]", std::nullopt, ""},
      {"main.errorSet", "[]", std::nullopt, "it failed"},
      {"main.errorUnset", "[]", std::nullopt, ""},
      {"main.pairSet", "[]", std::nullopt, "no"},
      {"main.pairUnset", "[]", Value(7), ""},
      {"main.expectedSet", "[]", std::nullopt, "gone"},
      {"main.expectedUnset", "[]", Value(8), ""},
      {"main.voidExpected", "[]", std::nullopt, "v"},
      // Nesting: the argument list is a level of its own.
      {"main.any", "[" + Nested(999) + "]", json::Read(Nested(999)).value(), ""},
      {"main.any", "[" + Nested(1000) + "]", std::nullopt,
       "Invalid data passed to method call: exceeded max depth"},
      {"main.any", "[" + Nested(10000) + "]", std::nullopt,
       "Invalid data passed to method call: exceeded max depth"},
      // A float result in its own shortest form.
      {"main.tenth", "[]", Value(0.1), ""},
      // Faults inside bound code end only the call.
      {"main.throws", "[]", std::nullopt, "boom"},
      {"main.throwsInt", "[]", std::nullopt,
       "bound function raised an exception without a message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.data);
    const auto got = Call(c.name, c.data);
    EXPECT_EQ(got.error.message(), c.error);
    EXPECT_EQ(static_cast<bool>(got.error), !c.error.empty());
    EXPECT_EQ(got.result, c.result);
  }
  // The process is still here and serving.
  EXPECT_EQ(Call("main.basic", "[]").result, Value("Hello World!"));
}

TEST_F(CallTest, MethodConversionFailurePrintsRecoveryLine) {
  ::testing::internal::CaptureStdout();
  // The inner list is refused for its type, whatever its elements: main.join shows the same for a
  // list of strings.
  const auto got = Call("main.Calc.Count", "[[1]]");
  // Ends the capture before the checks, so that their own failure output reaches the real stdout.
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(got.error.message(),
            "value of type []interface {} cannot be converted to type []string for parameter 1 "
            "of method main.Calc.Count");
  // Compares the whole of stdout, so the test also fails if anything else, such as a log line, is
  // written there during the call.
  EXPECT_EQ(out,
            "Recovery message: argument conversion failed: value of type []interface {} cannot "
            "be converted to type []string\n");
}

// Results are ignored here; the two calls are made for their log lines, one for a pointer that
// accepts null and one for an int that refuses it.
TEST_F(CallTest, NullLogLinesForMethods) {
  Call("main.Calc.IsAbsent", "[null]");
  Call("main.Calc.Twice", "[null]");
  EXPECT_TRUE(logs.Contains("[main.Calc.IsAbsent] Converting nil to type"));
  EXPECT_TRUE(logs.Contains("[main.Calc.Twice] Cannot convert nil to type, returning error"));
  EXPECT_TRUE(logs.Contains("[Bind] Wanting to call main.Calc.Twice"));
}

// Eight threads make 50 calls each through the same manager. Thread t sends t * 100 + i, so thread
// 3 uses 300 to 349 and no number is sent twice; an answer handed to the wrong caller therefore
// shows up as a mismatch.
TEST_F(CallTest, ConcurrentCalls) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while threads run; the rest is captured
    // by reference and stays alive until the joins below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const auto got = Call("main.echoInt", "[" + std::to_string(t * 100 + i) + "]");
        if (got.result != Value(t * 100 + i)) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace quorin::binding
