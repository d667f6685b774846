#pragma once
// Which WebSocket upgrades the bridge accepts. Any page the developer has open could otherwise
// open the socket and call backend functions, so a request is admitted only when it comes from a
// page on this machine (Origin) and is addressed to this machine (Host, which defeats DNS
// rebinding). Pure text checks, safe on any input.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorin::renderer::bridge {

struct AdmissionPolicy {
  // Exact origins admitted besides the loopback ones (QUORIN_BRIDGE_ORIGINS).
  std::vector<std::string> extra_origins;
  // Host names (lower case, without port; IPv6 in brackets) admitted besides the loopback ones:
  // the hosts of the extra origins.
  std::vector<std::string> extra_hosts;
};

// Builds the policy from the comma-separated list of QUORIN_BRIDGE_ORIGINS; blanks around entries
// and empty entries are ignored.
AdmissionPolicy ParseAdmissionPolicy(std::string_view origins);

// The policy from the environment (QUORIN_BRIDGE_ORIGINS).
AdmissionPolicy AdmissionPolicyFromEnvironment();

// The values of every Host header of a request. Returns the empty text when the request is
// addressed to this machine (or to a host of the extra origins), otherwise why it is refused. The
// files the bridge serves over plain HTTP are checked by this alone: a page of any site may load a
// script, but only under a name that leads here, never a rebound one.
std::string CheckHostHeaders(std::span<const std::string_view> hosts,
                             const AdmissionPolicy& policy);

// The values of every Origin and every Host header of the request. Returns the empty text when
// the request is admitted, otherwise why it is refused (for the log, not for the peer).
std::string CheckUpgradeHeaders(std::span<const std::string_view> origins,
                                std::span<const std::string_view> hosts,
                                const AdmissionPolicy& policy);

// http or https, "://", localhost, 127.0.0.1 or [::1], an optional ":PORT"; exact (lower case).
bool IsLoopbackOrigin(std::string_view origin);

// localhost, 127.0.0.1 or [::1] in any case, with an optional ":PORT".
bool IsLoopbackHost(std::string_view host);

}  // namespace quorin::renderer::bridge
