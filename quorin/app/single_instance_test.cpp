/*
 * Covers the parts of the guard that need no running bus: the check of the name and the fallback
 * to a normal instance. Claim is pointed at a socket path that does not exist, so it takes its
 * first early return. Ownership of the name and the hand-over are not exercised.
 */
#include "quorin/app/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "quorin/lib/logger/log.h"
#include "quorin/testing/log_capture.h"

namespace quorin::app {
namespace {

// "a.b" is the minimum of two elements, and "io._x.y2" shows that an underscore may lead and a
// digit may follow.
TEST(SingleInstanceTest, TakesOnlyReverseDNSNames) {
  for (const char* good : {"org.example.Editor", "com.example.my-app", "a.b", "io._x.y2"}) {
    SCOPED_TRACE(good);
    EXPECT_FALSE(CheckSingleInstanceID(good));
  }
  for (const char* bad : {"", "Editor", "org..example", ".org.example", "org.example.",
                          "org.2example", ":1.42", "org.example/Editor", "org.exa mple"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(CheckSingleInstanceID(bad).message(),
              "SingleInstanceID '" + std::string(bad) +
                  "' is not a reverse-DNS name such as \"org.example.Editor\" (two or more "
                  "elements of letters, digits, \"_\" and \"-\", none beginning with a digit)");
  }
}

// No session bus: the start runs as a normal instance, and says so.
TEST(SingleInstanceTest, WithoutABusRunsAsANormalInstance) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorin-test-bus", 1);
  // Level and capture are set up before Claim, whose warning is looked for below.
  logger::SetLogLevel("debug");
  testing::LogCapture capture;
  auto outcome =
      SingleInstance::Claim("org.example.Editor", {"a"}, nullptr, logger::NewCustomLogger("App"));
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
  EXPECT_TRUE(outcome->first);
  EXPECT_EQ(outcome->guard, nullptr);
  bool said = false;
  // Only a fragment is searched for, since the line also carries GLib's own error text.
  for (const auto& line : capture.lines()) {
    said = said || line.find("No session bus") != std::string::npos;
  }
  EXPECT_TRUE(said) << "no line says why the guard is off";

  // The name is checked before the bus is contacted, so this fails although a missing bus alone
  // would not.
  auto invalid = SingleInstance::Claim("Editor", {}, nullptr, logger::NewCustomLogger("App"));
  ASSERT_FALSE(invalid.has_value());
  EXPECT_TRUE(invalid.error().message().starts_with("SingleInstanceID 'Editor' is not"));
}

}  // namespace
}  // namespace quorin::app
