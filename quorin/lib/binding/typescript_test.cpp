// The declarations file: its text, when it is written, and write failures.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "quorin/lib/binding/bind.h"
#include "quorin/lib/binding/manager.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/log_capture.h"

namespace {

struct Counter {
  int Increment() { return 1; }
  void Reset() {}
};
// Reset is listed first, yet the expected text below has Increment first: the order in the file
// does not follow this list.
QUORIN_METHODS(Counter, Reset, Increment)

}  // namespace

namespace quorin::binding {
namespace {

namespace fs = std::filesystem;

// The leading newline makes the blank line after Backend's closing brace, and the text ends
// without a newline.
constexpr const char* kClosing =
    "\ndeclare global {\n\tinterface Window {\n\t\tbackend: Backend;\n\t}\n}\nexport {};";

// Gives each test its own temporary directory and removes it afterwards. The renderer and the log
// capture are members, so they outlive the manager that a test body creates and starts.
class TypescriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char pattern[] = "/tmp/quorin-ts-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file that cannot be opened reads as empty text, so a missing file shows up as a mismatch in
  // the comparison.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testing::LogCapture logs{"debug"};
  testing::FakeRenderer renderer;
  fs::path dir_;
};

TEST_F(TypescriptTest, CounterExampleThroughStart) {
  // Neither "nested" nor "dir" exists yet, so the writer has to create two levels.
  const fs::path path = dir_ / "nested" / "dir" / "backend.d.ts";
  auto manager = NewManager(path.string());
  Counter counter;
  manager->Bind(Describe(&counter));
  // A plain function gets no interface and no entry in Backend; only Counter appears in the
  // expected text.
  manager->Bind(Function("main.basic", [] { return std::string("x"); }));
  // An Error tests true when it holds a failure, so this asserts that Start succeeded.
  ASSERT_FALSE(manager->Start(&renderer, {}));
  EXPECT_EQ(Read(path),
            "interface Counter {\n"
            "\tIncrement(...args : any[]):Promise<any>\n"
            "\tReset(...args : any[]):Promise<any>\n"
            "}\n"
            "\n"
            "interface Backend {\n"
            "\tCounter: Counter\n"
            "}\n"
            "\n"
            "declare global {\n"
            "\tinterface Window {\n"
            "\t\tbackend: Backend;\n"
            "\t}\n"
            "}\n"
            "export {};");
  EXPECT_TRUE(logs.Contains("[Bind] Written Typescript file: " + path.string()));
  struct stat info {};
  ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(TypescriptTest, FunctionsOnly) {
  const fs::path path = dir_ / "backend.d.ts";
  // Written anew: what was there before is replaced.
  std::ofstream(path) << "stale content that is longer than the new file ....................";
  auto manager = NewManager(path.string());
  manager->Bind(Function("main.basic", [] { return std::string("x"); }));
  ASSERT_FALSE(manager->Start(&renderer, {}));
  // Without types the text opens with the newline that otherwise separates the interfaces from
  // Backend.
  EXPECT_EQ(Read(path), std::string("\ninterface Backend {\n}\n") + kClosing);
}

TEST_F(TypescriptTest, Texts) {
  EXPECT_EQ(
      TypescriptDefinitions({{"Empty", {}}}),
      std::string("interface Empty {\n}\n\ninterface Backend {\n\tEmpty: Empty\n}\n") + kClosing);
  // Types of two packages with the same own name give two interfaces of that name.
  EXPECT_EQ(TypescriptDefinitions({{"Counter", {"A"}}, {"store.Counter", {"B"}}}),
            std::string("interface Counter {\n\tA(...args : any[]):Promise<any>\n}\n"
                        "interface Counter {\n\tB(...args : any[]):Promise<any>\n}\n"
                        "\ninterface Backend {\n\tCounter: Counter\n\tCounter: Counter\n}\n") +
                kClosing);
}

TEST_F(TypescriptTest, DefaultPathWritesNothing) {
  auto manager = NewManager("");
  Counter counter;
  manager->Bind(Describe(&counter));
  ASSERT_FALSE(manager->Start(&renderer, {}));
  // The writer logs this line before it opens the file, so its absence shows that the writer was
  // not reached.
  EXPECT_FALSE(logs.Contains("Written Typescript file"));
}

TEST_F(TypescriptTest, FailedWriteFailsStart) {
  // A regular file stands where the path needs a directory. The mkdir failure is ignored, and open
  // then reports the error that Start returns and logs.
  const fs::path blocker = dir_ / "file";
  std::ofstream(blocker) << "x";
  const std::string path = (blocker / "backend.d.ts").string();
  auto manager = NewManager(path);
  const Error err = manager->Start(&renderer, {});
  EXPECT_EQ(err.message(), "open " + path + ": Not a directory");
  EXPECT_TRUE(logs.Contains("[Bind] Binding error: open " + path + ": Not a directory"));
}

}  // namespace
}  // namespace quorin::binding
