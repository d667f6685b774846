// Type descriptors, names, and results turned into values.

#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quorin/lib/binding/bind.h"
#include "quorin/lib/binding/type_of.h"
#include "quorin/lib/binding/values.h"

namespace quorin::runtime {
// Checks how the binding layer describes C++ types at run time, how it shortens qualified names to
// package and own name, and how it turns results into values for the page. The small declarations
// that come first are fixtures, placed in global, named and anonymous namespaces so that the
// package part of a name can be observed. TypeOf and ToValue are then exercised on them and on
// standard types, mostly through tables of input and expected text. The tests hand nothing to one
// another, so their order does not matter.
class Runtime;  // only its name matters here
}

namespace app::api {
struct Box {};
std::string Hello() { return "hi"; }
}  // namespace app::api

namespace {

// Has neither QUORIN_NAMED nor QUORIN_FIELDS, so MakeType falls through to its plain class branch
// and gives kind struct. The anonymous namespace adds no package, which leaves "main".
struct TypeCounter {};
// The fixed underlying type decides the kind: Level is reported as uint8 under its own name.
enum class Level : std::uint8_t { Low, High };
struct Celsius {
  double value;
};
// Has to stand in Celsius's namespace, because HasNamedStructure finds the generated function by
// argument-dependent lookup. MakeType tests for it first, so Celsius gets kind float64 rather than
// struct.
QUORIN_NAMED(Celsius, value)
struct Point {
  int x;
  std::string label;
};
QUORIN_FIELDS(Point, x, label)

}  // namespace

// Kept outside every namespace, including the anonymous one above, so that its expected package is
// "main".
std::string basicForNames() { return "Hello World!"; }

namespace quorin::binding {
namespace {

struct TypeCase {
  std::string what;
  // Holding a reference is sound because TypeOf returns a function-local static that outlives the
  // table.
  const TypeDescriptor& type;
  std::string kind;
  std::string full;
  // Empty for types built from others, such as "[]string" or "*runtime.Runtime", which have a full
  // name only.
  std::string own;
};

TEST(TypeOfTest, KindsAndNames) {
  // Rows with const, a reference or a pointer to const check that qualifiers are dropped: const
  // std::string& must give the same names as std::string.
  const std::vector<TypeCase> cases = {
      {"int", TypeOf<int>(), "int", "int", "int"},
      {"long", TypeOf<long>(), "int64", "int64", "int64"},
      {"int64_t", TypeOf<std::int64_t>(), "int64", "int64", "int64"},
      {"int8_t", TypeOf<std::int8_t>(), "int8", "int8", "int8"},
      {"int16_t", TypeOf<std::int16_t>(), "int16", "int16", "int16"},
      {"uint8_t", TypeOf<std::uint8_t>(), "uint8", "uint8", "uint8"},
      {"uint16_t", TypeOf<std::uint16_t>(), "uint16", "uint16", "uint16"},
      {"unsigned", TypeOf<unsigned>(), "uint", "uint", "uint"},
      {"uint64_t", TypeOf<std::uint64_t>(), "uint64", "uint64", "uint64"},
      {"char32_t", TypeOf<char32_t>(), "int32", "int32", "int32"},
      {"double", TypeOf<double>(), "float64", "float64", "float64"},
      {"float", TypeOf<float>(), "float32", "float32", "float32"},
      {"bool", TypeOf<bool>(), "bool", "bool", "bool"},
      {"const string&", TypeOf<const std::string&>(), "string", "string", "string"},
      {"complex<float>", TypeOf<std::complex<float>>(), "complex64", "complex64", "complex64"},
      {"complex<double>", TypeOf<std::complex<double>>(), "complex128", "complex128", "complex128"},
      {"vector<string>", TypeOf<std::vector<std::string>>(), "slice", "[]string", ""},
      {"vector<uint8_t>", TypeOf<std::vector<std::uint8_t>>(), "slice", "[]uint8", ""},
      {"u32string", TypeOf<std::u32string>(), "slice", "[]int32", ""},
      {"array", TypeOf<std::array<int, 3>>(), "array", "[3]int", ""},
      {"map", TypeOf<std::map<std::string, std::string>>(), "map", "map[string]string", ""},
      {"Value", TypeOf<Value>(), "interface", "interface {}", ""},
      {"List", TypeOf<List>(), "slice", "[]interface {}", ""},
      {"Map", TypeOf<Map>(), "map", "map[string]interface {}", ""},
      {"Error", TypeOf<Error>(), "interface", "error", "error"},
      {"Runtime*", TypeOf<runtime::Runtime*>(), "ptr", "*runtime.Runtime", ""},
      {"Runtime", TypeOf<runtime::Runtime>(), "struct", "runtime.Runtime", "Runtime"},
      {"record", TypeOf<TypeCounter>(), "struct", "main.TypeCounter", "TypeCounter"},
      {"record pointer", TypeOf<const TypeCounter*>(), "ptr", "*main.TypeCounter", ""},
      {"namespaced record", TypeOf<app::api::Box>(), "struct", "api.Box", "Box"},
      {"enum", TypeOf<Level>(), "uint8", "main.Level", "Level"},
      {"named", TypeOf<Celsius>(), "float64", "main.Celsius", "Celsius"},
      {"function", TypeOf<std::function<std::string(int, bool)>>(), "func",
       "func(int, bool) string", ""},
      {"function with two results", TypeOf<std::function<std::tuple<int, Error>()>>(), "func",
       "func() (int, error)", ""},
      {"void*", TypeOf<void*>(), "unsafe.Pointer", "unsafe.Pointer", "unsafe.Pointer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KindName(c.type.kind), c.kind);
    EXPECT_EQ(c.type.full_name, c.full);
    EXPECT_EQ(c.type.own_name, c.own);
  }
}

TEST(TypeOfTest, KindNamesInNumberOrder) {
  // The position in this list is the numeric value of the Kind, so the order is part of the check:
  // "invalid" is 0 and "unsafe.Pointer" is 26.
  const std::vector<std::string> names = {
      "invalid", "bool",      "int",        "int8",   "int16",  "int32",         "int64",
      "uint",    "uint8",     "uint16",     "uint32", "uint64", "uintptr",       "float32",
      "float64", "complex64", "complex128", "array",  "chan",   "func",          "interface",
      "map",     "ptr",       "slice",      "string", "struct", "unsafe.Pointer"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(KindName(static_cast<Kind>(i)), names[i]) << i;
  }
  // 27 is the first number past the list; unknown kinds print their number, sign included.
  EXPECT_EQ(KindName(static_cast<Kind>(27)), "kind27");
  EXPECT_EQ(KindName(static_cast<Kind>(-1)), "kind-1");
}

TEST(TypeOfTest, QualifiedNames) {
  // Compilers spell the anonymous namespace differently, so both forms are covered. In the last
  // row the "::" inside the template arguments must not count as a separator, or the package would
  // come out wrong.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"basic", "main.basic"},
      {"app::api::name", "api.name"},
      {"quorin::runtime::Runtime", "runtime.Runtime"},
      {"{anonymous}::Counter", "main.Counter"},
      {"(anonymous namespace)::Counter", "main.Counter"},
      {"app::{anonymous}::Counter", "app.Counter"},
      {"store::Cache<std::map<int, int> >", "store.Cache<std::map<int, int> >"},
  };
  for (const auto& [compiler, full] : cases) {
    EXPECT_EQ(ParseQualifiedName(compiler).full, full) << compiler;
  }
  EXPECT_EQ(ParseQualifiedName("app::api::name").own, "name");
}

TEST(FunctionNameTest, ComesFromTheSymbol) {
  EXPECT_EQ(Function<&basicForNames>()->function->name, "main.basicForNames");
  EXPECT_EQ(Function<&app::api::Hello>()->function->name, "api.Hello");
  // A lambda has no symbol name to read, so the name is passed in.
  EXPECT_EQ(Function("main.add", [](int a, int b) { return a + b; })->function->name, "main.add");
  EXPECT_EQ(KindName(Function<&basicForNames>()->type.kind), "func");
}

TEST(ToValueTest, ResultsForThePage) {
  EXPECT_EQ(ToValue(Point{3, "p"}),
            Value(RecordValue{"main.Point", {{"x", Value(3)}, {"label", Value("p")}}}));
  // Byte lists become base64 text instead of a list: two bytes need one "=" of padding, the four
  // bytes below need two, and none give an empty string rather than null.
  EXPECT_EQ(ToValue(std::vector<std::uint8_t>{'h', 'i'}), Value("aGk="));
  EXPECT_EQ(ToValue(std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}), Value("YWJjZA=="));
  EXPECT_EQ(ToValue(std::vector<std::uint8_t>{}), Value(""));
  const int seven = 7;
  // A pointer is followed to its target, while a null one becomes the empty Value.
  EXPECT_EQ(ToValue(&seven), Value(7));
  EXPECT_EQ(ToValue(static_cast<const int*>(nullptr)), Value());
  EXPECT_EQ(ToValue(std::complex<double>(1, 2)), Value(Opaque{"complex128"}));
  // Even an empty function converts, since only its type name is kept.
  EXPECT_EQ(ToValue(std::function<void()>()), Value(Opaque{"func()"}));
  EXPECT_EQ(ToValue(Celsius{21.5}), Value(21.5));
  EXPECT_EQ(ToValue(Level::High), Value(std::uint64_t{1}));
  // Each code point becomes a number: "h" is 104 and U+00E9 is 233.
  EXPECT_EQ(ToValue(std::u32string(U"h\u00e9")), Value(List{Value(104), Value(233)}));
  EXPECT_EQ(ToValue(std::map<std::string, int>{{"a", 1}}), Value(Map{{"a", Value(1)}}));
  EXPECT_EQ(ToValue(std::vector<std::string>{"a", "b"}), Value(List{Value("a"), Value("b")}));
  EXPECT_EQ(ToValue(Error("bad")), Value("bad"));
  // An Error without a message means success and becomes the empty Value, not an empty string.
  EXPECT_EQ(ToValue(Error()), Value());
}

}  // namespace
}  // namespace quorin::binding
