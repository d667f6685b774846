// The bridge's handshake checks: the Origin and Host values of an upgrade request, the origins
// list of the environment and the listen address, all from the peer or the user, so any text.
// Input: policy text, then origins, then hosts, then an address, separated by line feeds; the
// origins and hosts are split further at tabs (several headers of one name).
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/targets/fuzz_check.h"
#include "quorin/lib/renderer/bridge/address.h"
#include "quorin/lib/renderer/bridge/admission.h"

namespace bridge = quorin::renderer::bridge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::Split(fuzz::Text(data, size), '\n');
  const std::string policy_text = parts.size() > 0 ? parts[0] : "";
  const std::vector<std::string> origins = fuzz::Split(parts.size() > 1 ? parts[1] : "", '\t');
  const std::vector<std::string> hosts = fuzz::Split(parts.size() > 2 ? parts[2] : "", '\t');

  const bridge::AdmissionPolicy policy = bridge::ParseAdmissionPolicy(policy_text);
  std::vector<std::string_view> origin_views(origins.begin(), origins.end());
  std::vector<std::string_view> host_views(hosts.begin(), hosts.end());
  const std::string verdict = bridge::CheckUpgradeHeaders(origin_views, host_views, policy);

  // A request with one loopback origin and one loopback host is always admitted.
  if (origins.size() == 1 && hosts.size() == 1 && bridge::IsLoopbackOrigin(origins[0]) &&
      bridge::IsLoopbackHost(hosts[0])) {
    fuzz::Check(verdict.empty(), "loopback request refused", verdict);
  }
  // No request without any Host is admitted.
  const std::vector<std::string_view> no_hosts;
  fuzz::Check(!bridge::CheckUpgradeHeaders(origin_views, no_hosts, policy).empty(),
              "request without Host admitted");
  // Refusal reasons go to the log: no control characters from the peer.
  for (char c : verdict) {
    const auto u = static_cast<unsigned char>(c);
    fuzz::Check(u >= 0x20 && u != 0x7f, "control character in the refusal text", verdict);
  }

  if (parts.size() > 3) {
    const auto address = bridge::ParseListenAddress(parts[3]);
    if (address) fuzz::Check(!address->endpoints.empty(), "address without endpoint", parts[3]);
  }
  return 0;
}
