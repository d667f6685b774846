/*
 * Decides from the Host and Origin header values whether a request is admitted, answering with an
 * empty text or the reason for refusal. CheckUpgradeHeaders runs CheckHostHeaders first and looks
 * at Origin after that; both rest on HostOfAuthority, which takes the host out of "host[:port]".
 * ParseAdmissionPolicy uses the same splitter, so a listed origin also admits its host. Nothing
 * here keeps state between calls.
 */
#include "quorin/lib/renderer/bridge/admission.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace quorin::renderer::bridge {
namespace {

// Lower case, with the brackets kept on the IPv6 entry, because HostOfAuthority returns the host
// in that form.
constexpr std::string_view kLoopbackHosts[] = {"localhost", "127.0.0.1", "[::1]"};

// ASCII letters only, independent of the locale; other bytes pass unchanged.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// An empty port text is refused: "localhost:" is malformed.
bool IsPort(std::string_view digits) {
  // Five digits at most keep the value at or below 99999, so the sum cannot overflow; longer texts
  // are refused even when they are only leading zeros.
  if (digits.empty() || digits.size() > 5) return false;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

// Splits "host[:port]" (host possibly "[v6]") and returns the host, or nothing when malformed.
std::optional<std::string_view> HostOfAuthority(std::string_view authority) {
  std::string_view host = authority;
  std::string_view rest;
  // The colons inside brackets belong to the address, so the port is looked for after the ']'.
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    rest = authority.substr(close + 1);
  } else {
    const auto colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      rest = authority.substr(colon);
    }
  }
  if (host.empty()) return std::nullopt;
  // Whatever follows the host must be a colon and a valid port: "localhost:5173/" leaves ":5173/",
  // where the slash fails IsPort, and "[::1]x" fails on the missing colon.
  if (!rest.empty() && (rest.front() != ':' || !IsPort(rest.substr(1)))) return std::nullopt;
  return host;
}

bool Contains(std::span<const std::string> list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool IsLoopbackName(std::string_view host) {
  return std::find(std::begin(kLoopbackHosts), std::end(kLoopbackHosts), host) !=
         std::end(kLoopbackHosts);
}

std::string Shown(std::string_view value) {
  // Header values come from the peer: keep log lines short and free of control characters.
  std::string out;
  for (char c : value.substr(0, 200)) {
    // char may be signed; without the cast, bytes from 0x80 on could be negative and be replaced
    // as control characters.
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (value.size() > 200) out += "...";
  return out;
}

}  // namespace

bool IsLoopbackOrigin(std::string_view origin) {
  std::string_view rest;
  if (origin.starts_with("http://")) {
    rest = origin.substr(7);
  } else if (origin.starts_with("https://")) {
    rest = origin.substr(8);
  } else {
    return false;
  }
  const auto host = HostOfAuthority(rest);
  return host && IsLoopbackName(*host);
}

bool IsLoopbackHost(std::string_view host_header) {
  const auto host = HostOfAuthority(host_header);
  return host && IsLoopbackName(Lower(*host));
}

AdmissionPolicy ParseAdmissionPolicy(std::string_view origins) {
  AdmissionPolicy policy;
  while (!origins.empty()) {
    const auto comma = origins.find(',');
    const std::string_view entry = Trim(origins.substr(0, comma));
    // After the last entry there is no comma; emptying the rest is what ends the loop.
    origins = comma == std::string_view::npos ? std::string_view() : origins.substr(comma + 1);
    if (entry.empty()) continue;
    policy.extra_origins.emplace_back(entry);
    const auto scheme_end = entry.find("://");
    // An entry without a scheme, such as "null", still admits that exact origin but adds no host.
    if (scheme_end == std::string_view::npos) continue;
    if (const auto host = HostOfAuthority(entry.substr(scheme_end + 3))) {
      policy.extra_hosts.push_back(Lower(*host));
    }
  }
  return policy;
}

AdmissionPolicy AdmissionPolicyFromEnvironment() {
  const char* value = std::getenv("QUORIN_BRIDGE_ORIGINS");
  return ParseAdmissionPolicy(value ? std::string_view(value) : std::string_view());
}

std::string CheckHostHeaders(std::span<const std::string_view> hosts,
                             const AdmissionPolicy& policy) {
  if (hosts.empty()) return "no Host header";
  // With two values there is no telling which one counts, so even two equal ones are refused.
  if (hosts.size() > 1) return "more than one Host header";
  const auto host = HostOfAuthority(hosts.front());
  if (!host) return "malformed Host header '" + Shown(hosts.front()) + "'";
  const std::string host_name = Lower(*host);
  if (!IsLoopbackName(host_name) && !Contains(policy.extra_hosts, host_name)) {
    return "Host '" + Shown(hosts.front()) + "' is not this machine";
  }
  return {};
}

std::string CheckUpgradeHeaders(std::span<const std::string_view> origins,
                                std::span<const std::string_view> hosts,
                                const AdmissionPolicy& policy) {
  // Host comes first and applies to requests without an Origin too; when both headers are wrong,
  // the Host reason is the one reported.
  if (std::string refusal = CheckHostHeaders(hosts, policy); !refusal.empty()) return refusal;

  // Browsers always send Origin with a WebSocket handshake; tools without one are local programs.
  if (origins.empty()) return {};
  if (origins.size() > 1) return "more than one Origin header";
  const std::string_view origin = origins.front();
  if (IsLoopbackOrigin(origin) || Contains(policy.extra_origins, origin)) return {};
  return "Origin '" + Shown(origin) + "' is not allowed (QUORIN_BRIDGE_ORIGINS admits more)";
}

}  // namespace quorin::renderer::bridge
