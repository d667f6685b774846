/*
 * Runs FlagSet on a boolean and a text flag and compares the message, both bound variables and the
 * arguments left over. The parse cases come from a table, each with fresh variables and a fresh
 * flag set, so none depends on another. A second test pins the exact help text.
 */
#include "quorin/cmd/flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin::cmd {
namespace {

TEST(FlagSetTest, Parse) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: no error
    bool verbose;
    std::string name;
    std::vector<std::string> rest;
  };
  // The value starts after the first "=", so -name=b=c gives "b=c". A bare boolean flag does not
  // take the next argument, so "file" ends the flags. "--" is consumed, while a lone "-" stays in
  // the rest.
  const std::vector<Case> cases = {
      {{}, "", false, "def", {}},
      {{"-verbose"}, "", true, "def", {}},
      {{"--verbose=true", "-name", "a"}, "", true, "a", {}},
      {{"-verbose=false", "-name=b=c"}, "", false, "b=c", {}},
      {{"-verbose=T", "--name=", "x"}, "", true, "", {"x"}},
      {{"-name", "-verbose"}, "", false, "-verbose", {}},  // a text flag takes the next argument
      {{"-verbose", "file", "-name", "z"}, "", true, "def", {"file", "-name", "z"}},
      {{"--", "-verbose"}, "", false, "def", {"-verbose"}},
      {{"-", "-verbose"}, "", false, "def", {"-", "-verbose"}},
      {{"-nope"}, "flag provided but not defined: -nope", false, "def", {}},
      {{"--nope=1"}, "flag provided but not defined: -nope", false, "def", {}},
      {{"-name"}, "flag needs an argument: -name", false, "def", {}},
      {{"---verbose"}, "bad flag syntax: ---verbose", false, "def", {"---verbose"}},
      {{"-=x"}, "bad flag syntax: -=x", false, "def", {"-=x"}},
      {{"-verbose=yes"},
       "invalid boolean value \"yes\" for -verbose: parsing \"yes\": invalid syntax",
       false,
       "def",
       {}},
      {{"-h"}, "flag: help requested", false, "def", {}},
      {{"-help"}, "flag: help requested", false, "def", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    bool verbose = false;
    // Not empty, so that --name= is seen to set an empty value rather than leave the default.
    std::string name = "def";
    FlagSet flags("test");
    flags.BoolVar(&verbose, "verbose", "Talk more");
    flags.StringVar(&name, "name", "Who");
    const Error err = flags.Parse(c.args);
    EXPECT_EQ(err.message(), c.error);
    EXPECT_EQ(verbose, c.verbose);
    EXPECT_EQ(name, c.name);
    // After an error the rest is compared just for bad syntax, where the offending argument must
    // still be in Args().
    if (c.error.empty() || c.error.starts_with("bad")) {
      EXPECT_EQ(flags.Args(), c.rest);
    }
  }
}

// Defined as zeta, b, a, m to show the sorting. False and empty defaults are left out, a newline
// in the usage is indented and a quote in a default is escaped.
TEST(FlagSetTest, DefaultsListInNameOrder) {
  bool on = true;
  bool off = false;
  std::string empty;
  std::string quoted = "a\"b";
  FlagSet flags("test");
  flags.StringVar(&quoted, "zeta", "Two\nlines");
  flags.BoolVar(&on, "b", "On");
  flags.BoolVar(&off, "a", "Off");
  flags.StringVar(&empty, "m", "Empty");
  EXPECT_EQ(flags.Defaults(),
            "  -a\n    \tOff\n"
            "  -b\n    \tOn (default true)\n"
            "  -m string\n    \tEmpty\n"
            "  -zeta string\n    \tTwo\n    \tlines (default \"a\\\"b\")\n");
}

}  // namespace
}  // namespace quorin::cmd
