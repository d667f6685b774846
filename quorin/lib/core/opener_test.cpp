// What reaches the desktop's opener: a fake xdg-open placed first on the search path records
// each argument it is given, one per line, and how many it was given.

#include "quorin/lib/core/opener.h"

#include "quorin/lib/core/own_environment.h"
#include "quorin/testing/fake_opener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace quorin {
namespace {

namespace fs = std::filesystem;

class OpenerTest : public ::testing::Test {
 protected:
  // What the opener was given, as "<number of arguments> <first argument>\n" per run.
  std::string Opened() const { return opener_.Opened(); }

  quorin::testing::FakeOpener opener_;
};

TEST_F(OpenerTest, OnlyAbsoluteURLsReachTheOpener) {
  struct Case {
    std::string address;
    std::string error;  // empty: opened as given
  };
  const std::vector<Case> cases = {
      {"https://example.com/a?b=1&c=2#d", ""},
      {"mailto:someone@example.com", ""},
      {"HTTPS://EXAMPLE.COM/", ""},
      {"x-my.app+v2:open", ""},  // every character a scheme may hold
      {"file:///home/a/b c.txt", ""},
      {"news:", ""},                              // a scheme alone is an absolute URL
      {"https://example.com/\u00e9t\u00e9", ""},  // not ASCII, but no control character
      {"a:-rf", ""},                              // an option only after a scheme
      {"", "no address given to open"},
      {"-h", "refused to open '-h': not an absolute URL (a scheme, such as https, then ':')"},
      {"--help",
       "refused to open '--help': not an absolute URL (a scheme, such as https, then ':')"},
      {"-:x", "refused to open '-:x': not an absolute URL (a scheme, such as https, then ':')"},
      {"/etc/passwd",
       "refused to open '/etc/passwd': not an absolute URL (a scheme, such as https, then ':')"},
      {"notes/today.txt",
       "refused to open 'notes/today.txt': not an absolute URL (a scheme, such as https, then ':')"},
      {"example.com",
       "refused to open 'example.com': not an absolute URL (a scheme, such as https, "
       "then ':')"},
      {"1http://example.com",
       "refused to open '1http://example.com': not an absolute URL (a "
       "scheme, such as https, then ':')"},
      {" https://example.com",
       "refused to open ' https://example.com': not an absolute URL (a "
       "scheme, such as https, then ':')"},
      {"ht_tp://example.com",
       "refused to open 'ht_tp://example.com': not an absolute URL (a "
       "scheme, such as https, then ':')"},
      {":x", "refused to open ':x': not an absolute URL (a scheme, such as https, then ':')"},
      {"https", "refused to open 'https': not an absolute URL (a scheme, such as https, then ':')"},
      {"javascript:alert(1)",
       "refused to open 'javascript:alert(1)': a javascript: address is a script, not a place"},
      {"JavaScript:alert(1)",
       "refused to open 'JavaScript:alert(1)': a javascript: address is a script, not a place"},
      {"https://example.com/\nsecond line",
       "refused to open 'https://example.com/\\x0asecond line': an address holds no control "
       "characters"},
      {std::string("https://example.com/\0x", 22),
       "refused to open 'https://example.com/\\x00x': an address holds no control characters"},
      {"https://example.com/\t",
       "refused to open 'https://example.com/\\x09': an address holds "
       "no control characters"},
      {"https://example.com/\x7f",
       "refused to open 'https://example.com/\\x7f': an address holds "
       "no control characters"},
      {"\x1b[31m-x", "refused to open '\\x1b[31m-x': an address holds no control characters"},
      {"https://example.com/" + std::string(200, 'a') + "\r",
       "refused to open 'https://example.com/" + std::string(80, 'a') +
           "...': an address holds no control characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    opener_.Forget();
    const Error err = OpenURL(c.address);
    EXPECT_EQ(err.message(), c.error);
    EXPECT_EQ(Opened(), c.error.empty() ? "1 " + c.address + "\n" : "");
  }
}

TEST_F(OpenerTest, FilesAreOpenedAsFileURLs) {
  struct Case {
    std::string path;
    std::string opened;  // empty: refused with `error`
    std::string error;
  };
  const std::string here = fs::current_path().string();
  const std::vector<Case> cases = {
      {"/etc/hosts", "file:///etc/hosts", ""},
      {"notes/today.txt", "file://" + here + "/notes/today.txt", ""},
      {"-rf", "file://" + here + "/-rf", ""},  // made absolute, so never an option
      {"/tmp/a/../b/", "file:///tmp/b", ""},
      {"", "", "no file given to open"},
      {"/tmp/a\nb", "",
       "refused to open the file '/tmp/a\\x0ab': a path for the opener holds no control characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    opener_.Forget();
    EXPECT_EQ(OpenFile(c.path).message(), c.error);
    EXPECT_EQ(Opened(), c.opened.empty() ? "" : "1 " + c.opened + "\n");
  }
}

// What the framework sets for its engine stays out of the programs the opener starts; what the
// user set reaches them as given.
TEST_F(OpenerTest, TheOpenerGetsTheUsersEnvironmentNotTheEnginesSettings) {
  ::setenv("QUORIN_TEST_USERS", "theirs", 1);
  SetOwnEnvironment("QUORIN_TEST_USERS", "ours");
  SetOwnEnvironment("QUORIN_TEST_OWN", "ours");
  EXPECT_STREQ(std::getenv("QUORIN_TEST_USERS"), "theirs");
  EXPECT_STREQ(std::getenv("QUORIN_TEST_OWN"), "ours");
  opener_.Rewrite(
      "printf '%s|%s\\n' \"${QUORIN_TEST_USERS-unset}\" \"${QUORIN_TEST_OWN-unset}\" >> \"$RECORD\"");
  EXPECT_FALSE(OpenURL("https://example.org/"));
  EXPECT_EQ(Opened(), "theirs|unset\n");
}

}  // namespace
}  // namespace quorin
