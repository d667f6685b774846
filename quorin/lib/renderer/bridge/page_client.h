#pragma once
// The bridge client put into the application's HTML pages as their first script, so that a page
// served by the bridge connects back to it. Any thread.

#include <string>
#include <string_view>

namespace quorin::renderer::bridge {

// The script element itself.
std::string_view BridgeClientTag();

// `html` with BridgeClientTag() right after its <head> tag; without one, after the <html> tag or
// the doctype, so that the page keeps its standards mode; at the very start only when it has none
// of them. Only the first 4 KiB are searched.
std::string WithBridgeClient(std::string_view html);

}  // namespace quorin::renderer::bridge
