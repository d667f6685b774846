// Typed declarations: the TypeScript type of each C++ type on each side of a call, the tree
// under window.backend, records, and the file written from a registry.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "quorin/lib/binding/bind.h"
#include "quorin/lib/binding/manager.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/log_capture.h"
#include "quorin/lib/binding/typed_declarations.h"
#include "quorin/lib/binding/values.h"

// Stands in for the runtime service record: only its qualified name matters to the registry.
namespace typed_fake::runtime {
struct Runtime {};
}  // namespace typed_fake::runtime

namespace {

enum class Colour { Red, Green };

struct Tag {
  std::string label;
};
QUORIN_FIELDS(Tag, label)

struct Note {
  int id;
  std::string text;
  std::vector<Tag> tags;
  std::vector<Note> replies;  // holds itself
  Tag* pinned;
};
QUORIN_FIELDS(Note, id, text, tags, replies, pinned)

struct Unlisted {
  int x;
};

struct Celsius {
  double value;
};
QUORIN_NAMED(Celsius, value)

int initRuns = 0;

struct Notes {
  std::expected<int, quorin::Error> Add(std::string) { return 1; }
  quorin::Error Remove(int) { return {}; }
  Note Get(int) { return {}; }
  void hidden() {}
  quorin::Error QuorinInit(typed_fake::runtime::Runtime*) {
    ++initRuns;
    return {};
  }
  void QuorinShutdown() {}
};
QUORIN_METHODS(Notes, Add, Remove, Get, hidden, QuorinInit, QuorinShutdown)
QUORIN_PARAMETER_NAMES(Notes, "Add(text)", "Get( id )", "Missing(x)")

std::string basic() { return "x"; }

}  // namespace

namespace store {
struct Item {
  std::map<std::string, double> prices;
};
QUORIN_FIELDS(Item, prices)
}  // namespace store

namespace quorin::binding {
namespace {

// The line of a function main.f in the tree.
std::string LineOf(const std::string& text) {
  const std::size_t at = text.find("      f: ");
  if (at == std::string::npos) return "(no line for f)";
  return text.substr(at + 6, text.find('\n', at) - at - 6);
}

TEST(TypedDeclarationsTest, TypesOnEachSide) {
  struct Case {
    const char* name;
    const TypeDescriptor& type;
    const char* parameter;
    const char* result;
  };
  const Case cases[] = {
      {"bool", TypeOf<bool>(), "boolean", "boolean"},
      {"int", TypeOf<int>(), "number", "number"},
      {"uint64", TypeOf<std::uint64_t>(), "number", "number"},
      {"float", TypeOf<float>(), "number", "number"},
      {"enum", TypeOf<Colour>(), "number", "number"},
      {"named by structure", TypeOf<Celsius>(), "number", "number"},
      {"string", TypeOf<std::string>(), "string", "string"},
      {"any value", TypeOf<Value>(), "any", "any"},
      {"list of any", TypeOf<List>(), "any[]", "any[]"},
      {"map of any", TypeOf<Map>(), "Record<string, any>", "Record<string, any>"},
      {"vector", TypeOf<std::vector<std::string>>(), "string[]", "string[]"},
      {"nested vector", TypeOf<std::vector<std::vector<int>>>(), "number[][]", "number[][]"},
      {"array", TypeOf<std::array<int, 3>>(), "number[]", "number[]"},
      {"text-keyed map", TypeOf<std::map<std::string, int>>(), "Record<string, number>",
       "Record<string, number>"},
      {"integer-keyed map", TypeOf<std::map<int, bool>>(), "Record<string, boolean>",
       "Record<string, boolean>"},
      // Bytes go out as base64 text and come in as the text's bytes.
      {"bytes", TypeOf<std::vector<std::uint8_t>>(), "string", "string"},
      // Code points come in as text and go out as numbers.
      {"code points", TypeOf<std::u32string>(), "string", "number[]"},
      {"pointer", TypeOf<int*>(), "number | null", "number | null"},
      {"list of pointers", TypeOf<std::vector<int*>>(), "(number | null)[]", "(number | null)[]"},
      {"error as a value", TypeOf<std::vector<Error>>(), "(string | null)[]", "(string | null)[]"},
      {"record", TypeOf<Tag>(), "backend.Tag", "backend.Tag"},
      {"record of another package", TypeOf<store::Item>(), "backend.store.Item",
       "backend.store.Item"},
      {"record without fields", TypeOf<Unlisted>(), "unknown", "unknown"},
      {"function", TypeOf<std::function<int(int)>>(), "unknown", "unknown"},
      {"complex", TypeOf<std::complex<double>>(), "unknown", "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = TypedDeclarations({{"main.f", {&c.type}, {&c.type}}});
    EXPECT_EQ(LineOf(text), std::string("f: ((arg0: ") + c.parameter + ") => Promise<" + c.result +
                                ">) & quorin.BoundFunction;");
  }
}

TEST(TypedDeclarationsTest, Results) {
  struct Case {
    const char* name;
    std::vector<const TypeDescriptor*> results;
    const char* promise;
  };
  const Case cases[] = {
      {"none", {}, "Promise<void>"},
      {"an error alone", {&TypeOf<Error>()}, "Promise<void>"},
      {"a value", {&TypeOf<int>()}, "Promise<number>"},
      {"a value and an error", {&TypeOf<std::string>(), &TypeOf<Error>()}, "Promise<string>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        TypedDeclarations({{"main.f", {&TypeOf<int>(), &TypeOf<bool>()}, c.results}});
    EXPECT_EQ(LineOf(text), std::string("f: ((arg0: number, arg1: boolean) => ") + c.promise +
                                ") & quorin.BoundFunction;");
  }
}

class TypedDeclarationsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorin-typed-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testing::LogCapture logs{"debug"};
  std::filesystem::path dir_;
};

TEST_F(TypedDeclarationsFileTest, FromTheRegistry) {
  Notes notes;
  auto manager = NewManager("");
  manager->Bind(Describe(&notes));
  manager->Bind(Function<&basic>({}));
  manager->Bind(Function("api.sum", [](std::vector<double>) { return 0.0; }, {"values"}));
  manager->Bind(Function("main.store", [](store::Item) {}));
  const auto path = dir_ / "types" / "backend.d.ts";
  ASSERT_FALSE(manager->WriteTypedDeclarations(path.string()));
  EXPECT_EQ(Read(path),
            "// Generated by quorin from the bound C++ signatures; do not edit.\n"
            "// Unnamed parameters are arg0, arg1, ...: C++ signatures carry no parameter names.\n"
            "\n"
            "declare global {\n"
            "  namespace backend {\n"
            "    interface Note {\n"
            "      id: number;\n"
            "      text: string;\n"
            "      tags: backend.Tag[];\n"
            "      replies: backend.Note[];\n"
            "      pinned: backend.Tag | null;\n"
            "    }\n"
            "    interface Tag {\n"
            "      label: string;\n"
            "    }\n"
            "    namespace store {\n"
            "      interface Item {\n"
            "        prices: Record<string, number>;\n"
            "      }\n"
            "    }\n"
            "  }\n"
            "  namespace quorin {\n"
            "    // What every function under window.backend carries besides being callable.\n"
            "    interface BoundFunction {\n"
            "      setTimeout(ms: number): void;\n"
            "      getTimeout(): number;\n"
            "    }\n"
            "    interface Backend {\n"
            "      Notes: {\n"
            "        Add: ((text: string) => Promise<number>) & quorin.BoundFunction;\n"
            "        Get: ((id: number) => Promise<backend.Note>) & quorin.BoundFunction;\n"
            "        Remove: ((arg0: number) => Promise<void>) & quorin.BoundFunction;\n"
            "      };\n"
            "      basic: (() => Promise<string>) & quorin.BoundFunction;\n"
            "      store: ((arg0: backend.store.Item) => Promise<void>) & quorin.BoundFunction;\n"
            "      sum: ((values: number[]) => Promise<number>) & quorin.BoundFunction;\n"
            "    }\n"
            "  }\n"
            "  interface Window {\n"
            "    backend: quorin.Backend;\n"
            "  }\n"
            "}\n"
            "export {};\n");
  EXPECT_EQ(initRuns, 0);  // writing the file runs no application code
}

TEST(TypedDeclarationsTest, ParameterNames) {
  struct Case {
    const char* name;
    std::vector<std::string> given;
    const char* parameters;
  };
  const Case cases[] = {
      {"none given", {}, "arg0: number, arg1: number"},
      {"both", {"a", "b"}, "a: number, b: number"},
      {"fewer than parameters", {"a"}, "a: number, arg1: number"},
      {"more than parameters", {"a", "b", "c"}, "a: number, b: number"},
      {"reserved word and not an identifier", {"default", "x-y"}, "arg0: number, arg1: number"},
      {"repeated", {"a", "a"}, "a: number, arg1: number"},
      {"fallback taken by a given name", {"", "arg0"}, "_arg0: number, arg0: number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        TypedDeclarations({{"main.f", {&TypeOf<int>(), &TypeOf<int>()}, {}, c.given}});
    EXPECT_EQ(LineOf(text),
              std::string("f: ((") + c.parameters + ") => Promise<void>) & quorin.BoundFunction;");
  }
}

TEST(TypedDeclarationsTest, NamesThePageCannotWriteBare) {
  const std::string text = TypedDeclarations({
      {"main.with-dash", {}, {}},
      {"main.Counter", {}, {&TypeOf<int>()}},
      {"main.Counter.Reset", {}, {}},
      {"nodots", {}, {}},
  });
  EXPECT_NE(text.find("      \"with-dash\": (() => Promise<void>) & quorin.BoundFunction;\n"),
            std::string::npos)
      << text;
  // A function that is also the parent of another: callable, with the other as a member.
  EXPECT_NE(text.find("      Counter: {\n"
                      "        (): Promise<number>;\n"
                      "        Reset: (() => Promise<void>) & quorin.BoundFunction;\n"
                      "      };\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("nodots"), std::string::npos);
}

TEST_F(TypedDeclarationsFileTest, RegistrationFailureWritesNothing) {
  auto manager = NewManager("");
  manager->Bind(Function("main.f", [] { return std::tuple<int, int, Error>(); }));
  const auto path = dir_ / "backend.d.ts";
  const Error err = manager->WriteTypedDeclarations(path.string());
  EXPECT_EQ(err.message(),
            "cannot register method 'main.f' with 3 return parameters. Please use up to 2");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Declared events and stores: their types, a record reached only through an event, labels given
// in part (a tuple is labelled in full), names in order whatever the order declared.
TEST(TypedDeclarationsTest, DeclaredEventsAndStores) {
  const std::string text = TypedDeclarations(
      {}, {Store<std::map<std::string, std::vector<int>>>("b:counts"),
           Event<Tag, double>("note:tagged", {"tag"}), Event<>("ping"), Store<bool>("a:dark")});
  EXPECT_NE(text.find("    interface Tag {\n      label: string;\n    }\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("    interface EventPayloads {\n"
                      "      \"note:tagged\": [tag: backend.Tag, arg1: number];\n"
                      "      ping: [];\n"
                      "    }\n"
                      "    // Declared with quorin::binding::Store: each store's value.\n"
                      "    interface StoreValues {\n"
                      "      \"a:dark\": boolean;\n"
                      "      \"b:counts\": Record<string, number[]>;\n"
                      "    }\n"),
            std::string::npos)
      << text;
  // Without declarations the file has neither interface.
  EXPECT_EQ(TypedDeclarations({}).find("EventPayloads"), std::string::npos);
}

TEST_F(TypedDeclarationsFileTest, NameDeclaredTwiceWritesNothing) {
  auto manager = NewManager("");
  manager->Declare(Event<int>("changed"));
  manager->Declare(Store<int>("changed"));  // a store may share an event's name
  manager->Declare(Event<int>("changed"));
  const auto path = dir_ / "backend.d.ts";
  EXPECT_EQ(manager->WriteTypedDeclarations(path.string()).message(),
            "the event 'changed' is declared twice");
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace quorin::binding
