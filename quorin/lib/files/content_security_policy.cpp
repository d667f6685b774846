/*
 * Splits a policy into directives, adds the nonce to those for scripts and styles, and joins them
 * again. Directives keep their order, and those derived from default-src go to the end. Names come
 * out in lower case.
 */
#include "quorin/lib/files/content_security_policy.h"

#include <cctype>
#include <optional>
#include <vector>

namespace quorin::files {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

struct Directive {
  std::string name;  // lower case
  std::string sources;
};

// The sources with the nonce allowed.
std::string Allowing(std::string_view sources, const std::string& nonce) {
  // Only for the searches: the result is built from the original text, because nonces and hashes
  // are case-sensitive.
  const std::string lower = Lower(sources);
  const bool inline_allowed = lower.find("'unsafe-inline'") != std::string::npos &&
                              lower.find("'nonce-") == std::string::npos &&
                              lower.find("'sha") == std::string::npos;
  if (inline_allowed) return std::string(sources);
  // 'none' has a meaning only when it stands alone, so the nonce replaces it.
  if (Trimmed(lower) == "'none'" || Trimmed(lower).empty()) return nonce;
  return std::string(sources) + " " + nonce;
}

}  // namespace

std::string WithNonce(std::string_view policy, std::string_view nonce) {
  if (Trimmed(policy).empty()) return {};
  const std::string source = "'nonce-" + std::string(nonce) + "'";
  std::vector<Directive> directives;
  // Without a further semicolon end becomes the policy's size, and start then passes it, which
  // ends the loop.
  for (std::size_t start = 0; start <= policy.size();) {
    const std::size_t end = std::min(policy.find(';', start), policy.size());
    const std::string_view text = Trimmed(policy.substr(start, end - start));
    start = end + 1;
    if (text.empty()) continue;
    const std::size_t gap = std::min(text.find_first_of(" \t"), text.size());
    directives.push_back({Lower(text.substr(0, gap)), std::string(Trimmed(text.substr(gap)))});
  }
  // Finds the first directive of a name, the one browsers obey when it is repeated. The pointer
  // holds only until the next push_back.
  auto find = [&](std::string_view name) -> Directive* {
    for (auto& d : directives) {
      if (d.name == name) return &d;
    }
    return nullptr;
  };
  const Directive* fallback = find("default-src");
  // A copy, since push_back below may move the directives and leave the pointer dangling.
  const std::optional<std::string> fallbackSources =
      fallback ? std::optional<std::string>(fallback->sources) : std::nullopt;
  for (const char* kind : {"script-src", "style-src"}) {
    if (Directive* d = find(kind)) {
      d->sources = Allowing(d->sources, source);
    } else if (fallbackSources) {
      directives.push_back({kind, Allowing(*fallbackSources, source)});
    }
    // Extended only if present: without an -elem form browsers fall back to the directive handled
    // above.
    if (Directive* elem = find(std::string(kind) + "-elem"))
      elem->sources = Allowing(elem->sources, source);
  }
  std::string out;
  for (const auto& d : directives) {
    if (!out.empty()) out += "; ";
    out += d.sources.empty() ? d.name : d.name + " " + d.sources;
  }
  return out;
}

}  // namespace quorin::files
