#pragma once
// Where the bridge listens. Loopback by default: the bridge admits any page that can reach it to
// the backend's functions, so reaching it from other machines has to be asked for explicitly.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/lib/core/error.h"

namespace quorin::renderer::bridge {

inline constexpr std::uint16_t kDefaultPort = 34115;

struct ListenEndpoint {
  std::string ip;  // an IP literal without brackets: "127.0.0.1", "::1", "0.0.0.0", "::"
  // A required endpoint that cannot be bound stops the bridge; an optional one (the IPv6 twin of
  // an IPv4 address) is skipped, since not every machine has IPv6.
  bool required = true;
};

struct ListenAddress {
  std::vector<ListenEndpoint> endpoints;  // the first is always required
  std::uint16_t port = kDefaultPort;      // 0 picks a free port (the optional twins share it)
  bool loopback = true;                   // false when other machines can connect
  std::string text;                       // as written in logs, e.g. "127.0.0.1:34115"
};

// Parses the text of QUORIN_BRIDGE_ADDRESS. Empty means the loopback default. Accepted:
// ":PORT" (every interface), "localhost:PORT", "IPV4:PORT", "[IPV6]:PORT".
std::expected<ListenAddress, Error> ParseListenAddress(std::string_view text);

// The listen address from the environment (QUORIN_BRIDGE_ADDRESS).
std::expected<ListenAddress, Error> ListenAddressFromEnvironment();

}  // namespace quorin::renderer::bridge
