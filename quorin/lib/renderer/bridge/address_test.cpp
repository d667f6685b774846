/*
 * Checks ParseListenAddress through two tables, one of accepted texts with the full result and one
 * of refused texts with the exact message. Each row is parsed on its own, and the trace names the
 * text that failed.
 */
#include "quorin/lib/renderer/bridge/address.h"

#include <gtest/gtest.h>

namespace quorin::renderer::bridge {
namespace {

TEST(ListenAddressTest, Table) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, bool>> endpoints;  // ip, required
    int port;
    bool loopback;
  };
  const Case cases[] = {
      {"", {{"127.0.0.1", true}, {"::1", false}}, 34115, true},
      {":34115", {{"0.0.0.0", true}, {"::", false}}, 34115, false},
      {"0.0.0.0:34115", {{"0.0.0.0", true}}, 34115, false},
      {"127.0.0.1:9000", {{"127.0.0.1", true}}, 9000, true},
      {"127.1.2.3:9000", {{"127.1.2.3", true}}, 9000, true},
      {"192.168.1.5:80", {{"192.168.1.5", true}}, 80, false},
      {"[::1]:34115", {{"::1", true}}, 34115, true},
      {"[::]:34115", {{"::", true}}, 34115, false},
      {"localhost:0", {{"127.0.0.1", true}, {"::1", false}}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto address = ParseListenAddress(c.text);
    // ASSERT rather than EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(address) << address.error().message();
    std::vector<std::pair<std::string, bool>> endpoints;
    for (const auto& e : address->endpoints) endpoints.emplace_back(e.ip, e.required);
    EXPECT_EQ(endpoints, c.endpoints);
    EXPECT_EQ(address->port, c.port);
    EXPECT_EQ(address->loopback, c.loopback);
  }
}

TEST(ListenAddressTest, MalformedAddressesAreErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  // "[::1:80" splits at its last colon into "[::1" and "80", so the missing bracket is noticed
  // after the port has passed. "::1:80" becomes host "::1", which without brackets is tried as
  // IPv4 and refused.
  const Case cases[] = {
      {"34115", "Invalid bridge address '34115': missing ':PORT'"},
      {"127.0.0.1:",
       "Invalid bridge address '127.0.0.1:': the port must be a number from 0 to 65535"},
      {"127.0.0.1:65536",
       "Invalid bridge address '127.0.0.1:65536': the port must be a number from 0 to 65535"},
      {"127.0.0.1:12a",
       "Invalid bridge address '127.0.0.1:12a': the port must be a number from 0 to 65535"},
      {"example.com:80",
       "Invalid bridge address 'example.com:80': the host must be an IP address or localhost"},
      {"[::1:80", "Invalid bridge address '[::1:80': unclosed '['"},
      {"[1.2.3.4]:80", "Invalid bridge address '[1.2.3.4]:80': not an IPv6 address"},
      {"::1:80", "Invalid bridge address '::1:80': the host must be an IP address or localhost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto address = ParseListenAddress(c.text);
    // error() may be read only when no value is held, so a wrongly accepted text has to end the
    // test here.
    ASSERT_FALSE(address);
    EXPECT_EQ(address.error().message(), c.message);
  }
}

}  // namespace
}  // namespace quorin::renderer::bridge
