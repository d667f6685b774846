#pragma once
// The files the bridge serves over plain HTTP beside its WebSocket endpoint, for the page's
// development server: the bridge client itself, so that a dev server only has to point at the
// backend, and the application's background colour, which the window paints beneath the page.

#include <string>
#include <string_view>
#include <unordered_map>

namespace quorin::renderer::bridge {

struct PageFile {
  std::string content_type;
  std::string body;
};

// By request path.
using PageFiles = std::unordered_map<std::string, PageFile>;

// /quorin/bridge_client.js and /quorin/background.css for an application whose configured
// colour is `colour`.
PageFiles NewPageFiles(std::string_view colour);

// A rule that gives the page's root the colour, with no specificity, so that any rule of the page
// wins over it. Empty when there is no colour, or when the text holds more than a colour can
// (#rgb, #rrggbb, rgb(...), rgba(...)): the text goes into a stylesheet as it is.
std::string BackgroundCSS(std::string_view colour);

}  // namespace quorin::renderer::bridge
