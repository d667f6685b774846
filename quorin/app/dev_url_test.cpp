// Which development server addresses a debug build takes.

#include "quorin/app/dev_url.h"

#include <gtest/gtest.h>

namespace quorin::app {
namespace {

TEST(DevURLTest, OnlyAServerOfThisMachine) {
  struct Case {
    const char* value;
    const char* refusal;  // nullptr: taken as given
  };
  const Case cases[] = {
      {"http://127.0.0.1:5173/", nullptr},
      {"http://localhost:5173", nullptr},
      {"http://LOCALHOST:8080/app/index.html?x=1#top", nullptr},
      {"http://[::1]:5173/", nullptr},
      {"HTTP://127.0.0.1", nullptr},
      {"https://127.0.0.1:5173/", "it is not an http:// address"},
      {"file:///tmp/index.html", "it is not an http:// address"},
      {"127.0.0.1:5173", "it is not an http:// address"},
      {"", "it is not an http:// address"},
      {"http://example.com:5173/", "its host 'example.com' is not 127.0.0.1, [::1] or localhost"},
      {"http://127.0.0.2/", "its host '127.0.0.2' is not 127.0.0.1, [::1] or localhost"},
      {"http://localhost.example.com/",
       "its host 'localhost.example.com' is not 127.0.0.1, [::1] or localhost"},
      {"http://0.0.0.0:5173/", "its host '0.0.0.0' is not 127.0.0.1, [::1] or localhost"},
      {"http:///index.html", "its host '' is not 127.0.0.1, [::1] or localhost"},
      // What a reader would take for this machine, the engine for another host.
      {"http://127.0.0.1@example.com/", "it names a user"},
      {"http://localhost:80@example.com/", "it names a user"},
      {"http://[::1/", "its host is not complete"},
      {"http://[::1]x/", "its host is not complete"},
      {"http://localhost:0/", "its port '0' is not 1 to 65535"},
      {"http://localhost:65536/", "its port '65536' is not 1 to 65535"},
      {"http://localhost:/", "its port '' is not 1 to 65535"},
      {"http://localhost:5173x/", "its port '5173x' is not 1 to 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto checked = CheckDevURL(c.value);
    // Stops at the first wrong verdict, because reading the value or the error of the other state
    // is not allowed.
    if (c.refusal == nullptr) {
      ASSERT_TRUE(checked.has_value()) << checked.error().message();
      EXPECT_EQ(*checked, c.value);
    } else {
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error().message(), c.refusal);
    }
  }
}

}  // namespace
}  // namespace quorin::app
