#include "quorin/lib/core/value.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace quorin {
namespace {

TEST(ValueTest, TextForm) {
  const struct {
    const char* name;
    Value value;
    const char* want;
  } cases[] = {
      {"null", Value(), "<nil>"},
      {"bool", true, "true"},
      {"int", -42, "-42"},
      {"uint", std::uint64_t{18446744073709551615u}, "18446744073709551615"},
      {"text unchanged", "a b\n", "a b\n"},
      {"error by its message", Error("boom"), "boom"},
      {"integral double", 3.0, "3"},
      {"fraction", 2.5, "2.5"},
      {"large integral double", 123456789.0, "123456789"},
      {"below 1e21 plain", 1e20, "100000000000000000000"},
      {"from 1e21 exponent", 1e21, "1e+21"},
      {"0.0001 plain", 0.0001, "0.0001"},
      {"below 1e-4 exponent", 0.00001, "1e-05"},
      {"exponent with digits", 1.5e-7, "1.5e-07"},
      {"three-digit exponent", 1e100, "1e+100"},
      {"negative zero", -0.0, "-0"},
      {"NaN", std::nan(""), "NaN"},
      {"+Inf", std::numeric_limits<double>::infinity(), "+Inf"},
      {"-Inf", -std::numeric_limits<double>::infinity(), "-Inf"},
      {"list", List{1.0, "two", nullptr}, "[1 two <nil>]"},
      {"empty list", List{}, "[]"},
      {"map in key order", Map{{"b", 2.0}, {"a", List{true}}}, "map[a:[true] b:2]"},
      {"empty map", Map{}, "map[]"},
      {"record values in field order", RecordValue{"T", {{"z", 1}, {"a", "x"}}}, "{1 x}"},
      {"opaque by its type", Opaque{"func()"}, "func()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.ToText(), c.want);
  }
}

TEST(ValueTest, DecodedTypeNames) {
  EXPECT_EQ(Value().DecodedTypeName(), "<nil>");
  EXPECT_EQ(Value(1.0).DecodedTypeName(), "float64");
  EXPECT_EQ(Value("x").DecodedTypeName(), "string");
  EXPECT_EQ(Value(false).DecodedTypeName(), "bool");
  EXPECT_EQ(Value(List{}).DecodedTypeName(), "[]interface {}");
  EXPECT_EQ(Value(Map{}).DecodedTypeName(), "map[string]interface {}");
}

TEST(ValueTest, NumbersOfAnyWidthReadAsDouble) {
  EXPECT_EQ(Value(-3).as_number(), -3.0);
  EXPECT_EQ(Value(7u).as_number(), 7.0);
  EXPECT_EQ(Value(0.5f).as_number(), 0.5);
  EXPECT_EQ(Value("x").as_number(), 0.0);
}

// Runs `f` on a thread of its own with a stack of `bytes`.
void RunOnStack(std::size_t bytes, std::function<void()> f) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  (*static_cast<std::function<void()>*>(arg))();
                  return nullptr;
                },
                &f),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// A chain of `levels` containers, lists, maps and records in turn, each holding its level number
// beside the next one; "bottom" at the end. Built without copying.
Value DeepChain(std::size_t levels) {
  Value v("bottom");
  for (std::size_t i = levels; i-- > 0;) {
    switch (i % 3) {
      case 0: {
        List l;
        l.push_back(Value(i));
        l.push_back(std::move(v));
        v = Value(std::move(l));
        break;
      }
      case 1: {
        Map m;
        m.emplace("i", Value(i));
        m.emplace("next", std::move(v));
        v = Value(std::move(m));
        break;
      }
      default: {
        RecordValue r{"T", {}};
        r.fields.emplace_back("i", Value(i));
        r.fields.emplace_back("next", std::move(v));
        v = Value(std::move(r));
      }
    }
  }
  return v;
}

// Walks the chain in a loop (comparing with == would recurse as deep as it goes).
::testing::AssertionResult IsDeepChain(const Value& root, std::size_t levels) {
  const Value* at = &root;
  for (std::size_t i = 0; i < levels; ++i) {
    const Value* level = nullptr;
    const Value* next = nullptr;
    if (i % 3 == 0 && at->is_list() && at->as_list().size() == 2) {
      level = &at->as_list()[0];
      next = &at->as_list()[1];
    } else if (i % 3 == 1 && at->is_map() && at->as_map().size() == 2) {
      level = &at->as_map().at("i");
      next = &at->as_map().at("next");
    } else if (i % 3 == 2 && at->type() == Value::Type::Record &&
               at->as_record().fields.size() == 2) {
      level = &at->as_record().fields[0].second;
      next = &at->as_record().fields[1].second;
    } else {
      return ::testing::AssertionFailure() << "wrong shape at level " << i;
    }
    if (level->type() != Value::Type::Uint || level->as_uint() != i)
      return ::testing::AssertionFailure() << "wrong number at level " << i;
    at = next;
  }
  if (!at->is_string() || at->as_string() != "bottom")
    return ::testing::AssertionFailure() << "no bottom";
  return ::testing::AssertionSuccess();
}

// However deep a value is, copying, assigning, moving and destroying it take a bounded stack: here
// a quarter of a megabyte for 200,000 levels, which recursion would need tens of megabytes for.
TEST(ValueTest, DeepValuesAreCopiedAndDestroyedOnASmallStack) {
  constexpr std::size_t kLevels = 200000;
  RunOnStack(256 * 1024, [&] {
    Value original = DeepChain(kLevels);
    Value copy(original);
    EXPECT_TRUE(IsDeepChain(copy, kLevels));
    Value assigned = "x";
    assigned = copy;
    EXPECT_TRUE(IsDeepChain(assigned, kLevels));
    copy = Value();            // the old tree goes
    assigned = DeepChain(10);  // the old tree goes, replaced by a small one
    EXPECT_TRUE(IsDeepChain(assigned, 10));
    List holder;
    holder.push_back(std::move(original));
    for (int i = 0; i < 100; ++i) holder.emplace_back(i);  // grows by moving the deep one
    EXPECT_TRUE(IsDeepChain(holder[0], kLevels));
    Map wide;
    for (int i = 0; i < 50; ++i) wide.emplace(std::to_string(i), DeepChain(5000));
    Value wide_copy(Value{wide});
    EXPECT_TRUE(IsDeepChain(wide_copy.as_map().at("49"), 5000));
  });  // and every tree is destroyed
}

TEST(ValueTest, TextFormCutsShortBelowTheDepthLimit) {
  Value v = "x";
  for (int i = 0; i < 1001; ++i) {
    List l;
    l.push_back(std::move(v));  // a braced list would copy the whole value each time
    v = Value(std::move(l));
  }
  const std::string text = v.ToText();
  EXPECT_EQ(text, std::string(1000, '[') + "..." + std::string(1000, ']'));
}

TEST(ValueTest, FloatsKeepTheirShortestDigits) {
  EXPECT_EQ(Value(0.1f).as_double(), 0.1);
  EXPECT_EQ(Value(0.1f).ToText(), "0.1");
  EXPECT_EQ(static_cast<float>(Value(0.1f).as_double()), 0.1f);
  EXPECT_TRUE(std::isnan(Value(std::numeric_limits<float>::quiet_NaN()).as_double()));
}

}  // namespace
}  // namespace quorin
