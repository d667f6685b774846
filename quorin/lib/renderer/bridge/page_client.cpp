#include "quorin/lib/renderer/bridge/page_client.h"

#include <algorithm>
#include <cctype>

namespace quorin::renderer::bridge {
namespace {

// Where the tag named `name` ("<head", "<html", "<!doctype") that starts the first 4 KiB's
// first such tag ends, just past its '>'; npos without one. "<header" is not "<head".
std::size_t pastTag(std::string_view lower, std::string_view name) {
  for (std::size_t at = lower.find(name); at != std::string_view::npos;
       at = lower.find(name, at + 1)) {
    const std::size_t next = at + name.size();
    if (next < lower.size() &&
        (lower[next] == '>' || std::isspace(static_cast<unsigned char>(lower[next])))) {
      const std::size_t end = lower.find('>', next);
      return end == std::string_view::npos ? std::string_view::npos : end + 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::string_view BridgeClientTag() {
  return "<script src=\"/quorin/bridge_client.js\" data-address=\"/bridge\"></script>";
}

std::string WithBridgeClient(std::string_view html) {
  std::string lower(html.substr(0, std::min<std::size_t>(html.size(), 4096)));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t insert = std::string_view::npos;
  for (std::string_view tag : {"<head", "<html", "<!doctype"}) {
    insert = pastTag(lower, tag);
    if (insert != std::string_view::npos) break;
  }
  if (insert == std::string_view::npos) insert = 0;
  std::string out;
  out.reserve(html.size() + BridgeClientTag().size());
  out.append(html.substr(0, insert)).append(BridgeClientTag()).append(html.substr(insert));
  return out;
}

}  // namespace quorin::renderer::bridge
