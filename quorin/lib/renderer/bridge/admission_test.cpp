/*
 * Checks the admission rules in three ways: a table of header combinations with the exact refusal
 * text, the parsing of the origin list, and random bytes pushed through both. The table goes
 * through CheckUpgradeHeaders, which covers the Host check as well, since that runs first.
 */
#include "quorin/lib/renderer/bridge/admission.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace quorin::renderer::bridge {
namespace {

TEST(AdmissionTest, OriginAndHostTable) {
  const AdmissionPolicy none;
  // Gives three extra origins and two extra hosts, "dev.example" and "[fd00::1]"; the empty entry
  // is dropped and "null" has no host to add.
  const AdmissionPolicy extra =
      ParseAdmissionPolicy("http://dev.example:8080, https://[fd00::1]:9000,,null");
  struct Case {
    const char* name;
    std::vector<std::string_view> origins;
    std::vector<std::string_view> hosts;
    // A reference, so the policies above must outlive the table.
    const AdmissionPolicy& policy;
    std::string refusal;  // empty: admitted
  };
  // Rows about a refused Origin carry an admitted Host, since a bad Host would be reported first
  // and hide the Origin check. The two rows with control characters part at the colon: in
  // "evil\r\nX: y" the text after it is " y", not a port, so the header is malformed;
  // "evil\r\n.example" has no colon, so all of it is taken as a host name and found foreign.
  const Case cases[] = {
      {"no origin, loopback host", {}, {"127.0.0.1:34115"}, none, ""},
      {"localhost dev server", {"http://localhost:5173"}, {"localhost:34115"}, none, ""},
      {"https loopback without port", {"https://127.0.0.1"}, {"127.0.0.1"}, none, ""},
      {"ipv6 loopback", {"http://[::1]:3000"}, {"[::1]:34115"}, none, ""},
      {"host in capitals", {}, {"LocalHost:34115"}, none, ""},
      {"origin in capitals",
       {"HTTP://LOCALHOST:5173"},
       {"localhost"},
       none,
       "Origin 'HTTP://LOCALHOST:5173' is not allowed (QUORIN_BRIDGE_ORIGINS admits more)"},
      {"foreign origin",
       {"http://evil.example"},
       {"127.0.0.1:34115"},
       none,
       "Origin 'http://evil.example' is not allowed (QUORIN_BRIDGE_ORIGINS admits more)"},
      {"look-alike origin",
       {"http://localhost.evil.example"},
       {"localhost"},
       none,
       "Origin 'http://localhost.evil.example' is not allowed (QUORIN_BRIDGE_ORIGINS admits more)"},
      {"origin with user part",
       {"http://localhost@evil.example"},
       {"localhost"},
       none,
       "Origin 'http://localhost@evil.example' is not allowed (QUORIN_BRIDGE_ORIGINS admits more)"},
      {"origin with path",
       {"http://localhost:5173/"},
       {"localhost"},
       none,
       "Origin 'http://localhost:5173/' is not allowed (QUORIN_BRIDGE_ORIGINS admits more)"},
      {"opaque origin",
       {"null"},
       {"localhost"},
       none,
       "Origin 'null' is not allowed (QUORIN_BRIDGE_ORIGINS admits more)"},
      {"file origin",
       {"file://"},
       {"localhost"},
       none,
       "Origin 'file://' is not allowed (QUORIN_BRIDGE_ORIGINS admits more)"},
      {"port out of range",
       {"http://localhost:65536"},
       {"localhost"},
       none,
       "Origin 'http://localhost:65536' is not allowed (QUORIN_BRIDGE_ORIGINS admits more)"},
      {"empty port",
       {"http://localhost:"},
       {"localhost"},
       none,
       "Origin 'http://localhost:' is not allowed (QUORIN_BRIDGE_ORIGINS admits more)"},
      {"two origins",
       {"http://localhost", "http://localhost"},
       {"localhost"},
       none,
       "more than one Origin header"},
      {"foreign host (rebinding)",
       {},
       {"evil.example:34115"},
       none,
       "Host 'evil.example:34115' is not this machine"},
      {"lan address as host",
       {},
       {"192.168.1.5:34115"},
       none,
       "Host '192.168.1.5:34115' is not this machine"},
      {"no host", {}, {}, none, "no Host header"},
      {"two hosts", {}, {"localhost", "localhost"}, none, "more than one Host header"},
      {"malformed host", {}, {"[::1"}, none, "malformed Host header '[::1'"},
      {"host with bad port", {}, {"localhost:x"}, none, "malformed Host header 'localhost:x'"},
      {"control characters are not logged",
       {},
       {"evil\r\nX: y"},
       none,
       "malformed Host header 'evil??X: y'"},
      {"control characters in a host name",
       {},
       {"evil\r\n.example"},
       none,
       "Host 'evil??.example' is not this machine"},
      {"extra origin", {"http://dev.example:8080"}, {"dev.example:34115"}, extra, ""},
      {"extra ipv6 origin", {"https://[fd00::1]:9000"}, {"[FD00::1]:34115"}, extra, ""},
      {"extra origin is exact",
       {"http://dev.example:8081"},
       {"dev.example"},
       extra,
       "Origin 'http://dev.example:8081' is not allowed (QUORIN_BRIDGE_ORIGINS admits more)"},
      {"null admitted only when listed", {"null"}, {"localhost"}, extra, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty refusal means admitted, so one comparison covers both outcomes.
    EXPECT_EQ(CheckUpgradeHeaders(c.origins, c.hosts, c.policy), c.refusal);
  }
}

TEST(AdmissionTest, PolicyFromTheEnvironmentList) {
  const auto policy = ParseAdmissionPolicy(" http://a.example:1 ,, https://B.example ,garbage");
  EXPECT_EQ(policy.extra_origins,
            (std::vector<std::string>{"http://a.example:1", "https://B.example", "garbage"}));
  EXPECT_EQ(policy.extra_hosts, (std::vector<std::string>{"a.example", "b.example"}));
  EXPECT_TRUE(ParseAdmissionPolicy("").extra_origins.empty());
}

// Feeds short random texts to the parser and the checks, and requires that no refusal contains a
// control character, whatever the headers held.
TEST(AdmissionTest, ArbitraryBytesNeverCrash) {
  // A fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  // Mostly characters the parsers treat specially, so that many inputs get past the first check.
  // The '%' after \xff also ends the hex escape, which would otherwise swallow the letters a to f.
  const std::string alphabet = "htps:/[]:.@lochs127 0\r\n\t\x7f\xff%abcdef9";
  for (int i = 0; i < 20000; ++i) {
    std::string origin, host, list;
    // Lengths run from 0 to 23, so empty texts are covered too.
    for (int k = random() % 24; k > 0; --k) origin += alphabet[random() % alphabet.size()];
    for (int k = random() % 16; k > 0; --k) host += alphabet[random() % alphabet.size()];
    // The alphabet has no comma; about one character in four is made one here, so that lists of
    // several entries come up.
    for (int k = random() % 24; k > 0; --k)
      list += random() % 4 ? alphabet[random() % alphabet.size()] : ',';
    // These views point into the strings of this round, which outlive the check below.
    const std::vector<std::string_view> origins{origin};
    const std::vector<std::string_view> hosts{host};
    const auto policy = ParseAdmissionPolicy(list);
    const std::string refusal = CheckUpgradeHeaders(origins, hosts, policy);
    // The cast keeps bytes from 0x80 on from counting as negative: they may appear in a refusal,
    // and only control characters are ruled out.
    for (char ch : refusal)
      ASSERT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) << refusal;
  }
}

}  // namespace
}  // namespace quorin::renderer::bridge
