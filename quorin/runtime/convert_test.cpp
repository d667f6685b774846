/*
 * Table-driven tests of the type names, of FromValue and of DecodeLike. Each row runs one
 * conversion and renders the outcome, value or error, as text, so that a single string comparison
 * covers both. Show serves the typed results and ShowValue the dynamic ones.
 */
#include "quorin/runtime/convert.h"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace quorin::runtime {
namespace {

// Goes back through ToValue to get the text, so T needs a Value form. The type is not shown: an
// empty string renders as "", and an error is told apart by its "error: " prefix.
template <typename T>
std::string Show(const std::expected<T, Error>& r) {
  if (!r) return "error: " + r.error().message();
  return ToValue(*r).ToText();
}

// Puts the type name before the text, because the resulting type is part of what DecodeLike
// promises: "int64 4" and "float64 4" must not compare equal. Empty text leaves a trailing space,
// as in "string ".
std::string ShowValue(const std::expected<Value, Error>& r) {
  if (!r) return "error: " + r.error().message();
  return r->DecodedTypeName() + " " + r->ToText();
}

// The conversion is held as a function so that it runs inside the loop, under the trace that names
// its row.
struct Case {
  const char* name;
  std::function<std::string()> run;
  const char* want;
};

// The List and Map rows also show that both aliases count as store types, since TypeName accepts
// nothing else. The nested row checks that names are composed from the element types inward.
TEST(TypeNameTest, NamesStoreTypes) {
  const Case cases[] = {
      {"int", [] { return TypeName<int>(); }, "int"},
      {"int64", [] { return TypeName<std::int64_t>(); }, "int64"},
      {"int16", [] { return TypeName<short>(); }, "int16"},
      {"uint", [] { return TypeName<unsigned>(); }, "uint"},
      {"uint8", [] { return TypeName<std::uint8_t>(); }, "uint8"},
      {"float32", [] { return TypeName<float>(); }, "float32"},
      {"float64", [] { return TypeName<double>(); }, "float64"},
      {"bool", [] { return TypeName<bool>(); }, "bool"},
      {"string", [] { return TypeName<std::string>(); }, "string"},
      {"any", [] { return TypeName<Value>(); }, "interface {}"},
      {"list", [] { return TypeName<List>(); }, "[]interface {}"},
      {"map", [] { return TypeName<Map>(); }, "map[string]interface {}"},
      {"nested", [] { return TypeName<std::map<std::string, std::vector<int>>>(); },
       "map[string][]int"},
  };
  for (const auto& c : cases) {
    // Adds the row's name to a failure message. EXPECT_EQ does not stop the test, so the remaining
    // rows still run.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.want);
  }
}

// The range rows sit on or beyond the exclusive upper bound. For uint8 the bound is 2^8 = 256, so
// 256.0 is refused; for int64 it is 2^63, exactly the value given. Whole numbers such as 1e12 pass
// the fraction test and fail on range, which is why their message names the type and not the
// value.
TEST(FromValueTest, ReadsDecodedValuesIntoTypes) {
  // NaN is not finite, so it skips the fraction test, then fails both range comparisons and ends
  // in the general error.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"fraction refused", [] { return Show(FromValue<int>(Value(2.5))); },
       "error: value 2.5 has a fraction and cannot be converted to type int"},
      {"negative fraction refused", [] { return Show(FromValue<int>(Value(-7.9))); },
       "error: value -7.9 has a fraction and cannot be converted to type int"},
      {"whole float64 into int", [] { return Show(FromValue<int>(Value(7.0))); }, "7"},
      {"fraction in a list",
       [] {
         // The first element converts and the second stops the loop, so the partly filled vector
         // is dropped. The error speaks of the element 1.5, not of the list.
         return Show(FromValue<std::vector<int>>(Value(List{1.0, 1.5})));
       },
       "error: value 1.5 has a fraction and cannot be converted to type int"},
      {"fraction into float64", [] { return Show(FromValue<double>(Value(2.5))); }, "2.5"},
      {"integer value", [] { return Show(FromValue<short>(Value(std::int64_t{-3}))); }, "-3"},
      {"int out of range", [] { return Show(FromValue<int>(Value(1e12))); },
       "error: value of type float64 cannot be converted to type int"},
      {"uint8 out of range", [] { return Show(FromValue<std::uint8_t>(Value(256.0))); },
       "error: value of type float64 cannot be converted to type uint8"},
      {"negative unsigned", [] { return Show(FromValue<unsigned>(Value(-1.0))); },
       "error: value of type float64 cannot be converted to type uint"},
      {"just above int64",
       [] { return Show(FromValue<std::int64_t>(Value(9223372036854775808.0))); },
       "error: value of type float64 cannot be converted to type int64"},
      {"NaN into int", [nan] { return Show(FromValue<int>(Value(nan))); },
       "error: value of type float64 cannot be converted to type int"},
      {"float32 overflow", [] { return Show(FromValue<float>(Value(1e300))); },
       "error: value of type float64 cannot be converted to type float32"},
      {"number into bool", [] { return Show(FromValue<bool>(Value(1.0))); },
       "error: value of type float64 cannot be converted to type bool"},
      {"text into int", [] { return Show(FromValue<int>(Value("7"))); },
       "error: value of type string cannot be converted to type int"},
      {"null into text", [] { return Show(FromValue<std::string>(Value())); }, ""},
      {"null into int", [] { return Show(FromValue<int>(Value())); }, "0"},
      {"list with null element",
       [] {
         // The null rule applies at each level: a null inside the list becomes the element type's
         // zero and does not shorten the list.
         return Show(FromValue<std::vector<int>>(Value(List{1.0, Value(), 3.0})));
       },
       "[1 0 3]"},
      {"list with bad element",
       [] {
         // The error again comes from the element, hence "string" to "int" with no mention of a
         // list type.
         return Show(FromValue<std::vector<int>>(Value(List{1.0, "a"})));
       },
       "error: value of type string cannot be converted to type int"},
      {"list into []string", [] { return Show(FromValue<std::vector<std::string>>(Value(Map{}))); },
       "error: value of type map[string]interface {} cannot be converted to type []string"},
      {"map",
       [] {
         return Show(FromValue<std::map<std::string, bool>>(Value(Map{{"a", true}})));
       },
       "map[a:true]"},
      {"any value unchanged", [] { return Show(FromValue<Value>(Value(List{"x"}))); }, "[x]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.want);
  }
}

// The second argument supplies only a type: Value(0) asks for int64, Value(0u) for uint64 and
// Value() for anything. Its content does not leak into the result, so null read like Value(5)
// gives 0, not 5.
TEST(DecodeLikeTest, ReadsIntoThePrototypesType) {
  const Case cases[] = {
      {"int64 refuses a fraction", [] { return ShowValue(DecodeLike(Value(4.5), Value(0))); },
       "error: value 4.5 has a fraction and cannot be converted to type int64"},
      {"int64 whole", [] { return ShowValue(DecodeLike(Value(4.0), Value(0))); }, "int64 4"},
      {"uint64", [] { return ShowValue(DecodeLike(Value(7.0), Value(0u))); }, "uint64 7"},
      {"float64", [] { return ShowValue(DecodeLike(Value(7.5), Value(0.0))); }, "float64 7.5"},
      {"text", [] { return ShowValue(DecodeLike(Value("hi"), Value(""))); }, "string hi"},
      {"number for text", [] { return ShowValue(DecodeLike(Value(7.0), Value("x"))); },
       "error: value of type float64 cannot be converted to type string"},
      {"list", [] { return ShowValue(DecodeLike(Value(List{1.0}), Value(List{}))); },
       "[]interface {} [1]"},
      {"list for map", [] { return ShowValue(DecodeLike(Value(List{}), Value(Map{}))); },
       "error: value of type []interface {} cannot be converted to type map[string]interface {}"},
      {"untyped takes anything", [] { return ShowValue(DecodeLike(Value("x"), Value())); },
       "string x"},
      {"record cannot be read",
       [] {
         // A record is refused even when it has no fields and the map is empty, because the
         // decision rests on the prototype's type alone.
         return ShowValue(DecodeLike(Value(Map{}), Value(RecordValue{"main.Point", {}})));
       },
       "error: value of type map[string]interface {} cannot be converted to type main.Point"},
      {"null gives zero int", [] { return ShowValue(DecodeLike(Value(), Value(5))); }, "int64 0"},
      {"null gives empty text", [] { return ShowValue(DecodeLike(Value(), Value("x"))); },
       "string "},
      {"null gives zeroed record",
       [] {
         // The zeroed record prints as "{0 }": X is 0, then a separating space, then the empty
         // Name.
         return ShowValue(DecodeLike(
             Value(), Value(RecordValue{"main.Point", {{"X", Value(3)}, {"Name", Value("a")}}})));
       },
       "main.Point {0 }"},
      {"null into untyped", [] { return ShowValue(DecodeLike(Value(), Value())); }, "<nil> <nil>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.want);
  }
}

}  // namespace
}  // namespace quorin::runtime
