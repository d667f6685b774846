// Internal calls, against a fake xdg-open placed first on the search path that records its
// argument.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "quorin/lib/binding/manager.h"
#include "quorin/testing/fake_opener.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/log_capture.h"
#include "quorin/lib/core/opener.h"

namespace quorin::binding {
namespace {

namespace fs = std::filesystem;

class InternalCallTest : public ::testing::Test {
 protected:
  // Enters by ProcessCall, so the three dots in the name are what lead to InternalMethods.
  interfaces::CallResult Call(const std::string& name, const std::string& data) {
    return manager->ProcessCall({name, data});
  }

  testing::LogCapture logs{"debug"};
  std::unique_ptr<Manager> manager = NewManager("");
  std::string Opened() const { return opener_.Opened(); }

  testing::FakeOpener opener_{
      "printf '%s\\n' \"$1\" >> \"$RECORD\"\n"
      "case \"$1\" in fail:*) exit 3;; esac"};
};

TEST_F(InternalCallTest, OpenURLDecodesTheTargetsJSONText) {
  struct Case {
    std::string data;
    std::string opened;
  };
  const std::vector<Case> cases = {
      {R"("https://example.com/a?b=1&c=2")", "https://example.com/a?b=1&c=2\n"},
      {R"("x:a\\b\u00e9")", "x:a\\b\u00e9\n"},  // escapes decoded
      {R"("x:say \"hi\" \u0026 go")", "x:say \"hi\" & go\n"},
      {R"("x:\ud83d\ude00 \u65e5\u672c")", "x:\U0001F600 \u65e5\u672c\n"},
      {"\"x:; touch /tmp/never $(id)\"", "x:; touch /tmp/never $(id)\n"},  // no shell
      // Not one JSON text: only the quotes at either end go.
      {"https://example.com/plain", "https://example.com/plain\n"},
      {R"("x:a\q")", "x:a\\q\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    opener_.Forget();
    const auto got = Call(".quorin.Browser.OpenURL", c.data);
    EXPECT_FALSE(got.error) << got.error.message();
    EXPECT_FALSE(got.result.has_value());
    EXPECT_EQ(Opened(), c.opened);
  }
  EXPECT_TRUE(
      logs.Contains("[InternalCall] Calling Browser.OpenURL with 'https://example.com/plain'"));
}

TEST_F(InternalCallTest, OpenFileMakesTheTargetAbsolute) {
  const auto got = Call(".quorin.Browser.OpenFile", "\"notes/today.txt\"");
  EXPECT_FALSE(got.error) << got.error.message();
  EXPECT_EQ(Opened(), "file://" + fs::current_path().string() + "/notes/today.txt\n");
  EXPECT_TRUE(logs.Contains("[InternalCall] Calling Browser.OpenFile with 'notes/today.txt'"));

  opener_.Forget();
  EXPECT_FALSE(Call(".quorin.Browser.OpenFile", R"("C:\\d\u00e9j\u00e0 \"vu\".txt")").error);
  EXPECT_EQ(Opened(), "file://" + fs::current_path().string() + "/C:\\d\u00e9j\u00e0 \"vu\".txt\n");

  opener_.Forget();
  EXPECT_FALSE(OpenFile("/etc/hosts"));
  EXPECT_EQ(Opened(), "file:///etc/hosts\n");
}

TEST_F(InternalCallTest, Errors) {
  struct Case {
    std::string name;
    std::string data;
    std::string error;
  };
  const std::vector<Case> cases = {
      {".quorin.Window.Close", "[]", "Unknown internal command group 'Window'"},
      {".quorin.Browser.Print", "[]", "Unknown Browser command 'Print'"},
      {"one.two.three.four", "[]", "Invalid call signature 'one.two.three.four'"},
      {".quorin.Browser.OpenURL", "\"fail:now\"", "exit status 3"},
      {".quorin.Browser.OpenURL", "", "no address given to open"},
      {".quorin.Browser.OpenURL", "\"", "no address given to open"},
      {".quorin.Browser.OpenURL", "\"\"", "no address given to open"},
      {".quorin.Browser.OpenFile", "\"", "no file given to open"},
      // The opener's own checks: its argument can never be read as an option.
      {".quorin.Browser.OpenURL", "\"--help\"",
       "refused to open '--help': not an absolute URL (a scheme, such as https, then ':')"},
      {".quorin.Browser.OpenURL", R"("https://a.example/\nb")",
       "refused to open 'https://a.example/\\x0ab': an address holds no control characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.data);
    const auto got = Call(c.name, c.data);
    EXPECT_EQ(got.error.message(), c.error);
    EXPECT_FALSE(got.result.has_value());
  }
}

TEST_F(InternalCallTest, MissingOpener) {
  opener_.Remove();
  EXPECT_EQ(Call(".quorin.Browser.OpenURL", "\"https://example.com\"").error.message(),
            "exec: \"xdg-open\": executable file not found in $PATH");
}

// A group added for a runtime service gets its commands with the call's data; the groups it does
// not name keep their error.
TEST(InternalGroupTest, ServesTheGroupsAdded) {
  InternalMethods internal;
  std::string seen;
  internal.addGroup("Menu", [&](const std::string& command, const std::string& data) {
    seen = command + " " + data;
    return interfaces::CallResult{std::nullopt, command == "Set" ? Error() : Error("no")};
  });
  auto set = internal.processCall({".quorin.Menu.Set", R"([{"label":"File"}])"});
  EXPECT_FALSE(set.error);
  EXPECT_EQ(seen, R"(Set [{"label":"File"}])");
  EXPECT_EQ(internal.processCall({".quorin.Menu.Other", "[]"}).error.message(), "no");
  EXPECT_EQ(internal.processCall({".quorin.Window.Close", "[]"}).error.message(),
            "Unknown internal command group 'Window'");
}

}  // namespace
}  // namespace quorin::binding
