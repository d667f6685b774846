#include "quorin/lib/core/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

}  // namespace
}  // namespace quorin
