// Decoded JSON value x parameter type: the converted value or the reason it cannot be given.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "quorin/lib/binding/convert.h"
#include "quorin/lib/binding/type_of.h"

namespace {

// Left without a QUORIN_NAMED line, so it stands in the table as an ordinary struct: a decoded
// object is refused for it, under the name main.ConvertPoint.
struct ConvertPoint {
  int x;
};
// The fixed underlying type is what a number is converted to: 1.0 is expected as the unsigned 1.
enum class Mood : std::uint8_t { Calm, Busy };
struct Temperature {
  double value;
};
// Describes the struct by its single field, which is why the table can expect 21.5 to convert as a
// plain float64 would.
QUORIN_NAMED(Temperature, value)
struct Bytes {
  std::vector<std::uint8_t> data;
};
// Makes this a named list of uint8, so that text is accepted for it: "A" becomes the one-element
// list holding 65.
QUORIN_NAMED(Bytes, data)

}  // namespace

namespace quorin::binding {
namespace {

// One row of the table. The descriptor is held by reference and the vector copies its rows, so a
// descriptor must outlive the table; TypeOf returns such long-lived ones, whereas a temporary
// written into a row would dangle.
struct ConvertCase {
  std::string what;
  const TypeDescriptor& type;
  // Numbers are given as doubles, the form in which the refusals name them: float64.
  Value decoded;
  Value converted;     // when `reason` is empty
  std::string reason;  // the failure's reason
};

TEST(ConvertArgumentTest, Table) {
  const List list = {Value(1.0), Value("a")};
  const Map map = {{"k", Value(true)}};
  const std::vector<ConvertCase> cases = {
      {"fraction dropped", TypeOf<int>(), Value(2.9), Value(2), ""},
      {"toward zero", TypeOf<int>(), Value(-2.9), Value(-2), ""},
      {"int8 low end", TypeOf<std::int8_t>(), Value(-128.0), Value(-128), ""},
      {"int8 high end truncated", TypeOf<std::int8_t>(), Value(127.9), Value(127), ""},
      {"int8 below", TypeOf<std::int8_t>(), Value(-129.0), {}, "value -129 overflows type int8"},
      {"uint8 above", TypeOf<std::uint8_t>(), Value(300.0), {}, "value 300 overflows type uint8"},
      {"negative unsigned", TypeOf<unsigned>(), Value(-1.0), {}, "value -1 overflows type uint"},
      {"small negative fraction for unsigned", TypeOf<unsigned>(), Value(-0.5), Value(0u), ""},
      {"int64 beyond",
       TypeOf<std::int64_t>(),
       Value(1e19),
       {},
       "value 10000000000000000000 overflows type int64"},
      {"uint64 large", TypeOf<std::uint64_t>(), Value(1e19),
       Value(std::uint64_t{10000000000000000000ull}), ""},
      {"enum counts as uint8", TypeOf<Mood>(), Value(1.0), Value(1u), ""},
      {"float64", TypeOf<double>(), Value(0.1), Value(0.1), ""},
      {"float32 rounds", TypeOf<float>(), Value(0.1), Value(static_cast<double>(0.1f)), ""},
      {"float32 overflow", TypeOf<float>(), Value(1e39), {}, "value 1e+39 overflows type float32"},
      {"named float64", TypeOf<Temperature>(), Value(21.5), Value(21.5), ""},
      {"text", TypeOf<std::string>(), Value("hi"), Value("hi"), ""},
      {"text for int",
       TypeOf<int>(),
       Value("2"),
       {},
       "value of type string cannot be converted to type int"},
      {"number for text",
       TypeOf<std::string>(),
       Value(2.0),
       {},
       "value of type float64 cannot be converted to type string"},
      {"bool", TypeOf<bool>(), Value(true), Value(true), ""},
      {"number for bool",
       TypeOf<bool>(),
       Value(1.0),
       {},
       "value of type float64 cannot be converted to type bool"},
      {"text for bytes", TypeOf<std::vector<std::uint8_t>>(), Value("hi"),
       Value(List{Value(104u), Value(105u)}), ""},
      {"text for named bytes", TypeOf<Bytes>(), Value("A"), Value(List{Value(65u)}), ""},
      {"text for code points", TypeOf<std::u32string>(), Value("h\xc3\xa9"),
       Value(List{Value(104), Value(233)}), ""},
      {"invalid UTF-8 for code points", TypeOf<std::vector<char32_t>>(), Value("a\xff"),
       Value(List{Value(97), Value(0xFFFD)}), ""},
      {"array for bytes",
       TypeOf<std::vector<std::uint8_t>>(),
       Value(List{Value(1.0)}),
       {},
       "value of type []interface {} cannot be converted to type []uint8"},
      {"text for []int",
       TypeOf<std::vector<int>>(),
       Value("hi"),
       {},
       "value of type string cannot be converted to type []int"},
      {"array for []string",
       TypeOf<std::vector<std::string>>(),
       Value(list),
       {},
       "value of type []interface {} cannot be converted to type []string"},
      {"array for []interface {}", TypeOf<List>(), Value(list), Value(list), ""},
      {"object for map of any", TypeOf<Map>(), Value(map), Value(map), ""},
      {"object for map of text",
       TypeOf<std::map<std::string, std::string>>(),
       Value(map),
       {},
       "value of type map[string]interface {} cannot be converted to type map[string]string"},
      {"object for record",
       TypeOf<ConvertPoint>(),
       Value(map),
       {},
       "value of type map[string]interface {} cannot be converted to type main.ConvertPoint"},
      {"number for reference",
       TypeOf<int*>(),
       Value(1.0),
       {},
       "value of type float64 cannot be converted to type *int"},
      {"text for error",
       TypeOf<Error>(),
       Value("x"),
       {},
       "value of type string cannot be converted to type error"},
      {"number for complex",
       TypeOf<std::complex<double>>(),
       Value(1.0),
       {},
       "value of type float64 cannot be converted to type complex128"},
      {"array for array",
       TypeOf<std::array<int, 2>>(),
       Value(list),
       {},
       "value of type []interface {} cannot be converted to type [2]int"},
      {"anything for any", TypeOf<Value>(), Value(map), Value(map), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = ConvertArgument(c.type, c.decoded);
    if (c.reason.empty()) {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, c.converted);
    } else {
      ASSERT_FALSE(got.has_value()) << got->ToText();
      EXPECT_EQ(got.error(), c.reason);
    }
  }
}

// Builds descriptors at run time to separate two places where a name can sit: on the element or on
// the list.
TEST(ConvertArgumentTest, HandBuiltDescriptors) {
  // A list, named or not, of the built-in uint8 accepts text; a list of a named byte does not.
  const TypeDescriptor uint8 = BasicType(Kind::Uint8, "uint8", 1);
  // Has the kind of uint8 under a name of its own. The name is given with "::" and is expected in
  // the message with a dot, as pkg.Octet.
  const TypeDescriptor namedByte = NamedType("pkg::Octet", uint8);
  const TypeDescriptor octets = SliceOf(namedByte);
  EXPECT_EQ(ConvertArgument(octets, Value("A")).error(),
            "value of type string cannot be converted to type []pkg.Octet");
  const TypeDescriptor raw = SliceOf(uint8);
  // Here the name is on the list and the element is still the built-in uint8, so "A" converts to
  // the byte 65.
  const TypeDescriptor named = NamedType("pkg::Raw", raw);
  EXPECT_EQ(*ConvertArgument(named, Value("A")), Value(List{Value(65u)}));
}

TEST(ConvertArgumentTest, NullAcceptingKinds) {
  for (Kind kind : {Kind::Chan, Kind::Func, Kind::Interface, Kind::Map, Kind::Ptr, Kind::Slice}) {
    EXPECT_TRUE(AcceptsNull(kind)) << KindName(kind);
  }
  for (Kind kind : {Kind::Int, Kind::String, Kind::Bool, Kind::Struct, Kind::Array, Kind::Float64,
                    Kind::Complex128}) {
    EXPECT_FALSE(AcceptsNull(kind)) << KindName(kind);
  }
}

}  // namespace
}  // namespace quorin::binding
