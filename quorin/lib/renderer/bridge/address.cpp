/*
 * Turns the text of a bridge address into the endpoints to bind, the port and whether other
 * machines can connect. ParseListenAddress splits off the port, checks it, then picks the
 * endpoints by the shape of the host; the first check that fails ends the parse with an Error
 * quoting the whole text. No name is looked up: localhost is matched by its spelling and anything
 * else must be an IP literal.
 */
#include "quorin/lib/renderer/bridge/address.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>

namespace quorin::renderer::bridge {
namespace {

bool IsIPv4(const std::string& ip) {
  in_addr out{};
  return inet_pton(AF_INET, ip.c_str(), &out) == 1;
}

bool IsIPv6(const std::string& ip) {
  in6_addr out{};
  return inet_pton(AF_INET6, ip.c_str(), &out) == 1;
}

bool IsLoopbackIPv4(const std::string& ip) {
  in_addr out{};
  return inet_pton(AF_INET, ip.c_str(), &out) == 1 && (ntohl(out.s_addr) >> 24) == 127;
}

Error Invalid(std::string_view text, const char* why) {
  // A string_view need not end in a null byte, so its length goes along for "%.*s".
  return Errorf("Invalid bridge address '%.*s': %s", static_cast<int>(text.size()), text.data(),
                why);
}

}  // namespace

std::expected<ListenAddress, Error> ParseListenAddress(std::string_view text) {
  ListenAddress address;
  if (text.empty()) {
    address.endpoints = {{"127.0.0.1", true}, {"::1", false}};
    address.text = "127.0.0.1:" + std::to_string(kDefaultPort);
    return address;
  }

  // The last colon, since an IPv6 host has its own: "[::1]:80" splits into "[::1]" and "80".
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::unexpected(Invalid(text, "missing ':PORT'"));
  std::string_view host = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);

  unsigned port = 0;
  const auto [end, ec] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // from_chars stops quietly at the first non-digit, so the end check is what refuses "12a"; 65536
  // still fits in unsigned and needs the range check before the cast.
  if (port_text.empty() || ec != std::errc() || end != port_text.data() + port_text.size() ||
      port > 65535) {
    return std::unexpected(Invalid(text, "the port must be a number from 0 to 65535"));
  }
  address.port = static_cast<std::uint16_t>(port);

  if (host.empty()) {
    address.endpoints = {{"0.0.0.0", true}, {"::", false}};
    address.loopback = false;
  } else if (host == "localhost") {
    address.endpoints = {{"127.0.0.1", true}, {"::1", false}};
  } else if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']')
      return std::unexpected(Invalid(text, "unclosed '['"));
    const std::string ip(host.substr(1, host.size() - 2));
    if (!IsIPv6(ip)) return std::unexpected(Invalid(text, "not an IPv6 address"));
    address.endpoints = {{ip, true}};
    address.loopback = ip == "::1";
  } else {
    const std::string ip(host);
    if (!IsIPv4(ip))
      return std::unexpected(Invalid(text, "the host must be an IP address or localhost"));
    address.endpoints = {{ip, true}};
    address.loopback = IsLoopbackIPv4(ip);
  }
  address.text = std::string(text);
  return address;
}

std::expected<ListenAddress, Error> ListenAddressFromEnvironment() {
  const char* value = std::getenv("QUORIN_BRIDGE_ADDRESS");
  // Unset and empty both give the loopback default.
  return ParseListenAddress(value ? std::string_view(value) : std::string_view());
}

}  // namespace quorin::renderer::bridge
