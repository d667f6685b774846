// Registration: names, announcements, structList, signature rules, init and shutdown methods.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "quorin/lib/binding/bind.h"
#include "quorin/lib/binding/manager.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/log_capture.h"

// Stands in for the runtime service record: only its qualified name matters to the registry.
namespace fake::runtime {
// The innermost namespace is what counts: a pointer to this type is described as
// "*runtime.Runtime", the text processQuorinInit demands. Init methods write to journal, which
// lets a test see which of them ran and in what order.
struct Runtime {
  std::vector<std::string>* journal;
};
}  // namespace fake::runtime

// Lies in the global namespace, which is named main, hence "main.basic" in the tests.
std::string basic() { return "Hello World!"; }

namespace {

using RuntimePtr = fake::runtime::Runtime*;

// The anonymous namespace is dropped from the name, so this type appears as main.Counter. journal
// stays null until QuorinInit has run.
struct Counter {
  int value = 0;
  std::vector<std::string>* journal = nullptr;

  int Increment() { return ++value; }
  quorin::Error QuorinInit(RuntimePtr runtime) {
    // Keeps the pointer for QuorinShutdown, so the journal has to outlive the calls made on this
    // object.
    journal = runtime->journal;
    journal->push_back("Counter init");
    return {};
  }
  void QuorinShutdown() {
    // A Counter whose init never ran has no journal to write to.
    if (journal != nullptr) journal->push_back("Counter shutdown");
  }
  int helper() { return 0; }
};
// Listed out of name order on purpose of the checks below, which expect the sorted order. helper
// begins with a lower-case letter, so it is listed in structList but cannot be called.
QUORIN_METHODS(Counter, QuorinShutdown, Increment, helper, QuorinInit)

struct FailingInit {
  // Writes to the journal before failing, which proves that the method was reached and that the
  // error is its own.
  quorin::Error QuorinInit(RuntimePtr runtime) {
    runtime->journal->push_back("FailingInit init");
    return quorin::Error("database unavailable");
  }
};
QUORIN_METHODS(FailingInit, QuorinInit)

struct LateInit {
  // Would leave a journal entry if it ran, so the absence of that entry shows that start-up
  // stopped earlier.
  quorin::Error QuorinInit(RuntimePtr runtime) {
    runtime->journal->push_back("LateInit init");
    return {};
  }
};
QUORIN_METHODS(LateInit, QuorinInit)

struct Loader {
  // Has the permitted number of results but in the wrong order: the error must come last.
  std::tuple<quorin::Error, std::string> Load() { return {}; }
};
QUORIN_METHODS(Loader, Load)

struct InitTwoInputs {
  // The input count is checked before the input type, so the right first parameter does not help:
  // the error reports 2 inputs.
  quorin::Error QuorinInit(RuntimePtr, int) { return {}; }
};
QUORIN_METHODS(InitTwoInputs, QuorinInit)

struct InitTextInput {
  // Passes the count check with one input and fails on its type text, "string".
  quorin::Error QuorinInit(std::string) { return {}; }
};
QUORIN_METHODS(InitTextInput, QuorinInit)

struct InitNoResult {
  // The input is valid, so the check gets as far as the return types and finds none.
  void QuorinInit(RuntimePtr) {}
};
QUORIN_METHODS(InitNoResult, QuorinInit)

struct InitIntResult {
  // Passes the input checks and the result count, and fails on the last comparison, where "int" is
  // not "error".
  int QuorinInit(RuntimePtr) { return 0; }
};
QUORIN_METHODS(InitIntResult, QuorinInit)

struct ShutdownInput {
  void QuorinShutdown(int) {}
};
QUORIN_METHODS(ShutdownInput, QuorinShutdown)

struct ShutdownResult {
  // An error result is required of QuorinInit but refused here: a shutdown method returns nothing.
  quorin::Error QuorinShutdown() { return {}; }
};
QUORIN_METHODS(ShutdownResult, QuorinShutdown)

struct NoMethods {};

// Method names beginning with letters of several Unicode categories: Lu (Über, Émile, Ωmega) are
// bound, Ll (über, ßig), Lt (ǅx) and a non-letter (_x) are not.
struct Names {
  std::string Über() { return "Ü"; }
  std::string Émile() { return "É"; }
  std::string Ωmega() { return "Ω"; }
  std::string über() { return "ü"; }
  std::string ßig() { return "ß"; }
  std::string ǅx() { return "ǅ"; }
  std::string _x() { return "_"; }
};
QUORIN_METHODS(Names, Über, Émile, Ωmega, über, ßig, ǅx, _x)

struct ThrowingShutdown {
  // The exception type is a std::runtime_error so that its text can be looked for in the log.
  void QuorinShutdown() { throw std::runtime_error("shutdown broke"); }
};
QUORIN_METHODS(ThrowingShutdown, QuorinShutdown)

}  // namespace

namespace store {
// In a named namespace, so its package is store and not main.
struct Cache {
  void Clear() {}
};
QUORIN_METHODS(Cache, Clear)
}  // namespace store

namespace quorin::binding {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  testing::LogCapture logs{"debug"};
  testing::FakeRenderer renderer;
  std::vector<std::string> journal;
  // Takes the address of journal, which therefore has to be declared above it.
  fake::runtime::Runtime runtime{&journal};
  std::unique_ptr<Manager> manager = NewManager("");

  // The std::any holds a Runtime pointer, the exact parameter type of the init methods. Holding
  // the record itself would not match.
  Error Start() { return manager->Start(&renderer, std::any(&runtime)); }
  // data is the JSON array of arguments, "[]" for a call without any.
  interfaces::CallResult Call(const std::string& name, const std::string& data) {
    return manager->ProcessCall({name, data});
  }
};

TEST_F(RegistryTest, SampleFunction) {
  manager->Bind(Describe(Function<&basic>()));
  // An Error converts to true when it holds a failure, so ASSERT_FALSE means that the start
  // succeeded.
  ASSERT_FALSE(Start());
  EXPECT_TRUE(logs.Contains("[Bind] Starting"));
  EXPECT_TRUE(logs.Contains("[Bind] Bound Function: main.basic()"));
  EXPECT_EQ(renderer.bindings(), std::vector<std::string>{"main.basic"});
  const auto result = Call("main.basic", "[]");
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.result, Value("Hello World!"));
}

TEST_F(RegistryTest, ObjectWithInitAndShutdown) {
  Counter counter;
  manager->Bind(Describe(&counter));
  ASSERT_FALSE(Start());
  // Only the callable method is announced; init and shutdown are not.
  EXPECT_EQ(renderer.bindings(), std::vector<std::string>{"main.Counter.Increment"});
  EXPECT_TRUE(logs.Contains("[Bind] Processing struct: main.Counter"));
  EXPECT_TRUE(logs.Contains("[Bind] Bound Method: main.Counter.Increment()"));
  EXPECT_TRUE(logs.Contains("[Bind] Detected QuorinInit function: main.Counter.QuorinInit"));
  EXPECT_TRUE(
      logs.Contains("[Bind] Detected QuorinShutdown function: main.Counter.QuorinShutdown"));
  // Every method is listed in byte-wise name order, lower-case ones included.
  const StructList expected = {
      {"Counter", {"Increment", "QuorinInit", "QuorinShutdown", "helper"}}};
  EXPECT_EQ(manager->structList(), expected);
  // Already present before any call, so Start itself ran the init method.
  EXPECT_EQ(journal, std::vector<std::string>{"Counter init"});

  // The results 1 and then 2 show that both calls act on the same bound object and not on a fresh
  // copy.
  EXPECT_EQ(Call("main.Counter.Increment", "[]").result, Value(1));
  EXPECT_EQ(Call("main.Counter.Increment", "[]").result, Value(2));
  // Init methods are registered but refused as calls, with the same message as a lower-case
  // method.
  EXPECT_EQ(Call("main.Counter.QuorinInit", "[]").error.message(),
            "Invalid method name 'main.Counter.QuorinInit'");
  EXPECT_EQ(Call("main.Counter.helper", "[]").error.message(),
            "Invalid method name 'main.Counter.helper'");

  // Uses the journal pointer that init stored, so the second entry also shows that both methods
  // ran on one object.
  manager->Shutdown();
  EXPECT_EQ(journal, (std::vector<std::string>{"Counter init", "Counter shutdown"}));
  EXPECT_TRUE(logs.Contains("[Bind] Calling Shutdown for method: main.Counter.QuorinShutdown"));
  EXPECT_TRUE(logs.Contains("[Bind] Shutdown complete"));
}

TEST_F(RegistryTest, TypeKeys) {
  store::Cache cache;
  NoMethods empty;
  manager->Bind(Describe(&cache));
  manager->Bind(Describe(std::make_shared<Counter>()));
  manager->Bind(Describe(&empty));
  // The shared Counter's init needs the runtime, which is given.
  ASSERT_FALSE(Start());
  const StructList expected = {{"Counter", {"Increment", "QuorinInit", "QuorinShutdown", "helper"}},
                               {"NoMethods", {}},
                               {"store.Cache", {"Clear"}}};
  EXPECT_EQ(manager->structList(), expected);
  EXPECT_EQ(renderer.bindings(),
            (std::vector<std::string>{"store.Cache.Clear", "main.Counter.Increment"}));
}

// what labels the case in a failure report; error is the complete expected message, compared for
// equality.
struct RegistrationCase {
  std::string what;
  std::shared_ptr<const Bindable> object;
  std::string error;
};

TEST_F(RegistryTest, RegistrationErrors) {
  Loader loader;
  InitTwoInputs initTwoInputs;
  InitTextInput initTextInput;
  InitNoResult initNoResult;
  InitIntResult initIntResult;
  ShutdownInput shutdownInput;
  ShutdownResult shutdownResult;
  const std::vector<RegistrationCase> cases = {
      {"three results", Function("main.f", [] { return std::tuple<int, int, int>{}; }),
       "cannot register method 'main.f' with 3 return parameters. Please use up to 2"},
      {"error then text", Describe(&loader),
       "last return type of method 'Load' must be an error (got string)"},
      {"two errors", Function("main.g", [] { return std::tuple<Error, Error>{}; }),
       "first return type of method 'main.g' must not be an error"},
      {"expected with a text error",
       Function("main.h", [] { return std::expected<int, std::string>(1); }),
       "last return type of method 'main.h' must be an error (got string)"},
      {"record value", Describe(Counter{}), "cannot bind object of type 'struct'"},
      {"number", Describe(42), "cannot bind object of type 'int'"},
      {"list", Describe(std::vector<int>{}), "cannot bind object of type 'slice'"},
      {"nullptr", Describe(nullptr), "attempted to bind nil object"},
      {"null object", Describe(static_cast<Counter*>(nullptr)), "attempted to bind nil object"},
      {"empty function", Function("main.e", std::function<void()>()),
       "attempted to bind nil object"},
      {"absent descriptor", nullptr, "attempted to bind nil object"},
      {"init with two inputs", Describe(&initTwoInputs),
       "Invalid QuorinInit() definition. Expected 1 input, but got 2"},
      {"init with a text input", Describe(&initTextInput),
       "Invalid QuorinInit() definition. Expected input to be quorin.Runtime, but got string"},
      {"init without result", Describe(&initNoResult),
       "Invalid QuorinInit() definition. Expected 1 return type, but got 0"},
      {"init with a number result", Describe(&initIntResult),
       "Invalid QuorinInit() definition. Expected input to be error, but got int"},
      {"shutdown with an input", Describe(&shutdownInput),
       "Invalid QuorinShutdown() definition. Expected 0 inputs, but got 1"},
      {"shutdown with a result", Describe(&shutdownResult),
       "Invalid QuorinShutdown() definition. Expected 0 return types, but got 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::LogCapture caseLogs{"debug"};
    testing::FakeRenderer caseRenderer;
    auto registry = NewManager("");
    registry->Bind(Function<&basic>());
    registry->Bind(c.object);
    const Error err = registry->Start(&caseRenderer, std::any(&runtime));
    EXPECT_EQ(err.message(), c.error);
    EXPECT_TRUE(caseLogs.Contains("[Bind] Binding error: " + c.error));
    // What was registered before the failure stays registered and announced.
    EXPECT_EQ(caseRenderer.bindings(), std::vector<std::string>{"main.basic"});
    EXPECT_EQ(registry->ProcessCall({"main.basic", "[]"}).result, Value("Hello World!"));
  }
}

// Takes no input but has three results, one more than the limit of two that RegistrationErrors
// shows for functions.
struct ShutdownTooManyResults {
  std::tuple<int, int, int> QuorinShutdown() { return {}; }
};
QUORIN_METHODS(ShutdownTooManyResults, QuorinShutdown)

TEST_F(RegistryTest, ShutdownChecksSeeOnlyRecordedResults) {
  // Its results break the result rules, so none are recorded and the shutdown checks pass.
  ShutdownTooManyResults object;
  manager->Bind(Describe(&object));
  EXPECT_FALSE(Start());
  // Has no expectation of its own: the test passes if this call returns without throwing.
  manager->Shutdown();
}

// Init methods run in the order of the Bind calls, and the first error ends the start with its
// text unchanged.
TEST_F(RegistryTest, FailingInitStopsTheRest) {
  FailingInit failing;
  LateInit late;
  manager->Bind(Describe(&failing));
  manager->Bind(Describe(&late));
  EXPECT_EQ(Start().message(), "database unavailable");
  EXPECT_EQ(journal, std::vector<std::string>{"FailingInit init"});
  // Both objects were registered without trouble; an init failure is not logged as a binding
  // error.
  EXPECT_FALSE(logs.Contains("Binding error"));
}

// Has a valid init signature, so registration succeeds and the exception comes up only when the
// method runs.
struct ThrowingInit {
  Error QuorinInit(RuntimePtr) { throw std::runtime_error("init exploded"); }
};
QUORIN_METHODS(ThrowingInit, QuorinInit)

TEST_F(RegistryTest, ThrowingInitBecomesTheError) {
  ThrowingInit object;
  manager->Bind(Describe(&object));
  // callWithRuntime catches the exception and returns its text as the error, so nothing is thrown
  // out of Start.
  EXPECT_EQ(Start().message(), "init exploded");
}

// The signature is valid, so the mismatch shows only at the call: the std::any holds an int,
// invoke_with_any gives no results, and callWithRuntime names the type it wanted.
TEST_F(RegistryTest, InitGivenAnotherValueFails) {
  Counter counter;
  manager->Bind(Describe(&counter));
  EXPECT_EQ(manager->Start(&renderer, std::any(42)).message(),
            "main.Counter.QuorinInit cannot receive the runtime: it is not a *runtime.Runtime");
}

// Both registrations are announced under the same name, but a call reaches the one bound last.
TEST_F(RegistryTest, SameFullNameReplaces) {
  manager->Bind(Function("main.f", [] { return std::string("first"); }));
  manager->Bind(Function("main.f", [] { return std::string("second"); }));
  ASSERT_FALSE(Start());
  EXPECT_EQ(renderer.bindings(), (std::vector<std::string>{"main.f", "main.f"}));
  EXPECT_EQ(Call("main.f", "[]").result, Value("second"));
}

// Only what the application marked brief runs briefly; a brief object's every method is, and the
// mark survives naming the parameters. The framework's internal calls wait for programs and
// never are, nor are names nothing is bound to.
TEST_F(RegistryTest, OnlyCallablesMarkedBriefRunBriefly) {
  Counter counter;
  manager->Bind(Brief(Function<&basic>()));
  manager->Bind(Function("main.plain", [] { return 1; }));
  manager->Bind(Brief(Function("main.named", [](int n) { return n; }, {"n"})));
  manager->Bind(Brief(&counter));
  ASSERT_FALSE(Start());
  const struct {
    const char* name;
    bool brief;
  } cases[] = {
      {"main.basic", true},
      {"main.plain", false},
      {"main.named", true},
      {"main.Counter.Increment", true},
      {".quorin.Browser.OpenURL", false},
      {"main.missing", false},
      {"basic", false},
  };
  for (const auto& c : cases) EXPECT_EQ(manager->RunsBriefly(c.name), c.brief) << c.name;
  EXPECT_EQ(Call("main.basic", "[]").result, Value("Hello World!"));
  EXPECT_EQ(Call("main.Counter.Increment", "[]").result, Value(1));
}

// In UTF-8, É is C3 89, Ü is C3 9C and Ω is CE A9, which gives the expected order Émile, Über,
// Ωmega. It is the order of the bytes, not of any alphabet.
TEST_F(RegistryTest, MethodsBeginningWithAnUpperCaseLetterOfAnyScriptAreBound) {
  Names names;
  manager->Bind(Describe(&names));
  ASSERT_FALSE(Start());
  // In byte-wise order of name.
  EXPECT_EQ(renderer.bindings(),
            (std::vector<std::string>{"main.Names.Émile", "main.Names.Über", "main.Names.Ωmega"}));
  const std::pair<const char*, const char*> calls[] = {
      {"main.Names.Über", "Ü"}, {"main.Names.Émile", "É"}, {"main.Names.Ωmega", "Ω"}};
  for (const auto& [name, want] : calls) {
    SCOPED_TRACE(name);
    const auto result = Call(name, "[]");
    EXPECT_FALSE(result.error) << result.error.message();
    EXPECT_EQ(result.result, Value(want));
  }
  // A method that is not bound for its lower-case initial is refused when called, not just left
  // out of the announcements.
  EXPECT_EQ(Call("main.Names.über", "[]").error.message(), "Invalid method name 'main.Names.über'");
}

TEST_F(RegistryTest, ExplicitFunctionNameKeepsWhatFollowsTheLastSlash) {
  // The dot in "example.com" lies before the last slash and so has no effect; a name without a
  // slash is kept whole.
  const std::pair<const char*, const char*> cases[] = {
      {"example.com/app/api.add", "api.add"},
      {"app/main.add", "main.add"},
      {"main.add", "main.add"},
  };
  for (const auto& [given, want] : cases) {
    SCOPED_TRACE(given);
    // Two of the cases end up as main.add, so each gets its own manager and renderer to keep them
    // apart.
    auto registry = NewManager("");
    testing::FakeRenderer announced;
    registry->Bind(Function(given, [](int a, int b) { return a + b; }));
    ASSERT_FALSE(registry->Start(&announced, std::any(&runtime)));
    EXPECT_EQ(announced.bindings(), std::vector<std::string>{want});
    // The call uses the shortened name, and 1 + 2 gives 3.
    EXPECT_EQ(registry->ProcessCall({want, "[1,2]"}).result, Value(3));
  }
}

TEST_F(RegistryTest, ThrowingShutdownMethodIsLoggedAndTheNextStillRuns) {
  ThrowingShutdown thrower;
  Counter counter;
  manager->Bind(Describe(&thrower));
  manager->Bind(Describe(&counter));
  ASSERT_FALSE(Start());
  manager->Shutdown();
  EXPECT_TRUE(logs.Contains(
      "level=error msg=\"[Bind] main.ThrowingShutdown.QuorinShutdown threw: shutdown broke\""));
  EXPECT_TRUE(logs.Contains("[Bind] Shutdown complete"));
  EXPECT_NE(std::find(journal.begin(), journal.end(), "Counter shutdown"), journal.end());
}

// A missing method list is worth a warning but is no error: Start succeeds. Cache, which has a
// list, is the counterpart that must not be warned about.
TEST_F(RegistryTest, ObjectWithoutMethodListIsWarnedAbout) {
  NoMethods bare;
  store::Cache cache;
  manager->Bind(Describe(&bare));
  manager->Bind(Describe(&cache));
  ASSERT_FALSE(Start());
  EXPECT_TRUE(logs.Contains(
      "level=warning msg=\"[Bind] main.NoMethods has no QUORIN_METHODS list: none of its methods can be called\""));
  EXPECT_FALSE(logs.Contains("store.Cache has no QUORIN_METHODS"));
}

// The index counts from zero, so index=1 is the vector. Its const reference does not show in the
// description, which is "[]string" of kind slice.
TEST_F(RegistryTest, InputParamsLogged) {
  manager->Bind(Function("main.p", [](int, const std::vector<std::string>&) {}));
  ASSERT_FALSE(Start());
  bool found = false;
  // The parts must all be on one line but may stand in any order, which a single Contains call
  // could not express.
  for (const auto& line : logs.lines()) {
    if (line.find("[main.p] Input param") != std::string::npos &&
        line.find("index=1") != std::string::npos && line.find("kind=slice") != std::string::npos &&
        line.find("typ=\"[]string\"") != std::string::npos) {
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace quorin::binding
