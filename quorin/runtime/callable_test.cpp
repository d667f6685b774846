/*
 * Checks how callables are sorted into faults at compile time and how type names are compared at
 * run time. The static_assert lines are evaluated during compilation, so a wrong verdict stops the
 * build instead of failing a test. The tests at the end cover the names taken from callables and
 * the messages built from such names. Expected faults follow the order of the checks: parameter
 * count, parameter type, then result.
 */
#include "quorin/runtime/callable.h"

#include <functional>

#include <gtest/gtest.h>

#include "quorin/runtime/check.h"

namespace quorin::runtime {
namespace {

// What Store<T>::Subscribe and Update refuse at compile time. Each line is a compile-time test.
using F = CallableFault;
// StoreType does not hold for this type, so even the dynamic store refuses it at compile time.
struct NotAStoreType {};
// A generic lambda has a templated call operator, so Signature cannot read it and the verdict
// rests on invoking it with the store's value.
inline auto kGenericSubscriber = [](auto) {};
inline auto kGenericReturning = [](auto v) { return v; };

static_assert(SubscriberFault<int, void (*)(int)>() == F::kNone);
static_assert(SubscriberFault<int, void (*)(const int&)>() == F::kNone);
static_assert(SubscriberFault<int, std::function<void(int)>>() == F::kNone);
// The call operator here is const and noexcept, which needs its own Signature specialisation to be
// recognised.
static_assert(SubscriberFault<int, decltype([](int) noexcept {})>() == F::kNone);
static_assert(SubscriberFault<int, decltype(kGenericSubscriber)>() == F::kNone);
static_assert(SubscriberFault<int, int>() == F::kNotFunction);
static_assert(SubscriberFault<int, void (*)()>() == F::kParamCount);
static_assert(SubscriberFault<int, void (*)(int, int)>() == F::kParamCount);
static_assert(SubscriberFault<int, void (*)(std::string)>() == F::kParamType);
// An int would convert to double implicitly, but the types must be the same once const and
// reference are removed.
static_assert(SubscriberFault<int, void (*)(double)>() == F::kParamType);
// The store passes an lvalue, which cannot bind to int&&.
static_assert(SubscriberFault<int, void (*)(int&&)>() == F::kParamType);
static_assert(SubscriberFault<int, int (*)(int)>() == F::kResultCount);
static_assert(SubscriberFault<int, decltype(kGenericReturning)>() == F::kResultCount);
// The dynamic store takes any store type and compares names at run time.
static_assert(SubscriberFault<Value, void (*)(double)>() == F::kNone);
static_assert(SubscriberFault<Value, void (*)(const Value&)>() == F::kNone);
static_assert(SubscriberFault<Value, void (*)(NotAStoreType)>() == F::kParamType);

static_assert(UpdaterFault<int, int (*)(int)>() == F::kNone);
static_assert(UpdaterFault<int, decltype(kGenericReturning)>() == F::kNone);
static_assert(UpdaterFault<int, int>() == F::kNotFunction);
static_assert(UpdaterFault<int, int (*)(int, int)>() == F::kParamCount);
static_assert(UpdaterFault<int, int (*)(std::string)>() == F::kParamType);
static_assert(UpdaterFault<int, void (*)(int)>() == F::kResultCount);
// The lambda that passes as a subscriber fails as an updater, because it returns nothing.
static_assert(UpdaterFault<int, decltype(kGenericSubscriber)>() == F::kResultCount);
static_assert(UpdaterFault<int, double (*)(int)>() == F::kResultType);
// Differing parameter and result types pass here; comparing them with the store's type is left to
// CheckUpdaterTypes.
static_assert(UpdaterFault<Value, std::string (*)(double)>() == F::kNone);
static_assert(UpdaterFault<Value, NotAStoreType (*)(double)>() == F::kResultType);

TEST(CallableTest, NamesParameterAndResultTypes) {
  EXPECT_EQ(ParamTypeName<void (*)(const std::vector<int>&)>(), "[]int");
  EXPECT_EQ(ParamTypeName<decltype(kGenericSubscriber)>(), "interface {}");
  EXPECT_EQ(ResultTypeName<std::string (*)(double)>(), "string");
  // The result type is found by invoking the lambda with a Value, which it returns unchanged.
  EXPECT_EQ(ResultTypeName<decltype(kGenericReturning)>(), "interface {}");
}

// An empty text means the check passed. Fitting works one way: "interface {}" fits an int64 store,
// but float64 does not fit an "interface {}" store. With both updater types wrong, only the input
// is reported.
TEST(CheckTest, ComparesTypesByName) {
  struct Case {
    const char* name;
    std::string got;
    const char* want;
  };
  const Case cases[] = {
      {"subscriber fits", CheckSubscriberTypes("int64", "int64"), ""},
      {"subscriber takes any value", CheckSubscriberTypes("int64", "interface {}"), ""},
      {"subscriber of another type", CheckSubscriberTypes("int64", "string"),
       "invalid type for input parameter given in callback function. Expected int64, got string"},
      {"untyped store needs any value", CheckSubscriberTypes("interface {}", "float64"),
       "invalid type for input parameter given in callback function. Expected interface {}, got float64"},
      {"updater fits", CheckUpdaterTypes("string", "string", "string"), ""},
      {"updater returning any value", CheckUpdaterTypes("string", "string", "interface {}"), ""},
      {"updater input first", CheckUpdaterTypes("string", "int", "bool"),
       "invalid type for input parameter given in updater function. Expected string, got int"},
      {"updater result", CheckUpdaterTypes("string", "string", "bool"),
       "invalid type for return parameter given in updater function. Expected string, got bool"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

}  // namespace
}  // namespace quorin::runtime
