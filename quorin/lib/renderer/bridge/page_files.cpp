/*
 * Builds the table of files served by request path, generating the stylesheet from the configured
 * colour.
 */
#include "quorin/lib/renderer/bridge/page_files.h"

#include <algorithm>

#include "quorin/assets/assets.h"

namespace quorin::renderer::bridge {
namespace {

// Neither ';' nor '}' is in the set, so a colour cannot end its declaration or the rule around it.
bool IsColourCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#' ||
         c == '(' || c == ')' || c == ',' || c == '.' || c == '%' || c == ' ';
}

}  // namespace

std::string BackgroundCSS(std::string_view colour) {
  if (colour.empty() || colour.size() > 64 ||
      !std::all_of(colour.begin(), colour.end(), IsColourCharacter)) {
    return {};
  }
  return ":where(html){background-color:" + std::string(colour) + "}\n";
}

PageFiles NewPageFiles(std::string_view colour) {
  PageFiles files;
  files["/quorin/bridge_client.js"] = {"text/javascript; charset=utf-8",
                                       std::string(assets::BridgeClientJS())};
  // The entry exists even when the colour is empty or refused; its body is then empty.
  files["/quorin/background.css"] = {"text/css; charset=utf-8", BackgroundCSS(colour)};
  return files;
}

}  // namespace quorin::renderer::bridge
