#pragma once
// The page's message channel and the framework's relays (channel.js, relay.js, frame_relay.js),
// embedded at build time.

#include <string_view>

namespace quorin::renderer::webview {

std::string_view ChannelJS();
std::string_view RelayJS();
// A function expression: called with the list of allowed origins.
std::string_view FrameRelayJS();

}  // namespace quorin::renderer::webview
