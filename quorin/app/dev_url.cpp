/*
 * Checks an address in stages, scheme, user name, host and then port, and the first stage to fail
 * decides the refusal text. Comparisons use lowercased copies, while an accepted value is returned
 * exactly as given.
 */
#include "quorin/app/dev_url.h"

#include <algorithm>
#include <cctype>

namespace quorin::app {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool validPort(std::string_view port) {
  // Five digits keep stoi within range, at most 99999. Leading zeros count towards the length, so
  // "00080" passes as 80 and "000080" does not.
  if (port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return false;
  }
  const int number = std::stoi(std::string(port));
  return number >= 1 && number <= 65535;
}

}  // namespace

std::expected<std::string, Error> CheckDevURL(std::string_view value) {
  constexpr std::string_view kScheme = "http://";
  if (lower(value.substr(0, kScheme.size())) != kScheme) {
    return std::unexpected(Error("it is not an http:// address"));
  }
  const std::string_view rest = value.substr(kScheme.size());
  // Ends at the first '/', '?' or '#', so an '@' or ':' in the path or query is not examined.
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) {
    return std::unexpected(Error("it names a user"));
  }
  std::string_view host = authority;
  std::string_view port;
  bool hasPort = false;
  // An IPv6 host contains colons itself, so its port is looked for only after the bracket.
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return std::unexpected(Error("its host is not complete"));
    const std::string_view after = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::unexpected(Error("its host is not complete"));
      port = after.substr(1);
      hasPort = true;
    }
  } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
    hasPort = true;
  }
  const std::string name = lower(host);
  if (name != "127.0.0.1" && name != "[::1]" && name != "localhost") {
    return std::unexpected(
        Error("its host '" + std::string(host) + "' is not 127.0.0.1, [::1] or localhost"));
  }
  if (hasPort && !validPort(port)) {
    return std::unexpected(Error("its port '" + std::string(port) + "' is not 1 to 65535"));
  }
  return std::string(value);
}

}  // namespace quorin::app
