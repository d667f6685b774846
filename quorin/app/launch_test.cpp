// Launch options: which arguments turn on the declarations writer and automation, and what is
// left for the application's own command line.

#include "quorin/app/launch.h"

#include <gtest/gtest.h>

namespace quorin::app {
namespace {

using Args = std::vector<std::string>;

// Each row checks all four results, so an option that is recognised must also disappear from the
// remaining arguments, and one that is not must stay there in its place.
TEST(LaunchOptionsTest, Table) {
  struct Case {
    const char* name;
    Args args;
    // Null stands for an unset variable and "" for one set to nothing; both count as no driver.
    const char* inspectorServer;
    std::string typescript;
    bool automation;
    // Never true together with `automation`: the same argument sets one or the other, depending on
    // the inspector server.
    bool withoutDriver;
    Args rest;
  };
  // The "--" row expects both arguments back: the separator itself is kept, and the "--automation"
  // after it stays with the application even though a server is set.
  const Case cases[] = {
      {"normal start", {}, nullptr, "", false, false, {}},
      {"own flags pass through",
       {"-loglevel", "info"},
       nullptr,
       "",
       false,
       false,
       {"-loglevel", "info"}},
      {"declarations",
       {"--quorin-typescript=out/backend.d.ts"},
       nullptr,
       "out/backend.d.ts",
       false,
       false,
       {}},
      // Only as the sole argument: next to anything else it is the application's.
      {"declarations among others",
       {"-loglevel", "info", "--quorin-typescript=x.d.ts"},
       nullptr,
       "",
       false,
       false,
       {"-loglevel", "info", "--quorin-typescript=x.d.ts"}},
      {"declarations without a path",
       {"--quorin-typescript="},
       nullptr,
       "",
       false,
       false,
       {"--quorin-typescript="}},
      {"started by the driver", {"--automation"}, "127.0.0.1:4444", "", true, false, {}},
      {"driver, with own flags",
       {"-loglevel", "debug", "--automation"},
       "127.0.0.1:4444",
       "",
       true,
       false,
       {"-loglevel", "debug"}},
      {"automation without a driver", {"--automation"}, nullptr, "", false, true, {}},
      {"empty inspector server", {"--automation"}, "", "", false, true, {}},
      {"inspector server alone", {}, "127.0.0.1:4444", "", false, false, {}},
      {"after --, the application's",
       {"--", "--automation"},
       "127.0.0.1:4444",
       "",
       false,
       false,
       {"--", "--automation"}},
      {"single dash is not ours",
       {"-automation"},
       "127.0.0.1:4444",
       "",
       false,
       false,
       {"-automation"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The arguments are passed by value, so the function moves strings out of its own copy and the
    // const row stays whole.
    const LaunchOptions options = ReadLaunchOptions(c.args, c.inspectorServer);
    EXPECT_EQ(options.typedDeclarationsPath, c.typescript);
    EXPECT_EQ(options.automation, c.automation);
    EXPECT_EQ(options.automationWithoutDriver, c.withoutDriver);
    // Vector equality also checks the order of the arguments left over.
    EXPECT_EQ(options.rest, c.rest);
  }
}

}  // namespace
}  // namespace quorin::app
