#pragma once
// The page's message channel and the framework's relays (channel.js, relay.js, frame_relay.js),
// with what keeps a page's origin its own (domain_lock.js, domain_watch.js) and frames from
// navigating the top frame by themselves (frame_sandbox.js), embedded at build time.

#include <string_view>

namespace quorin::renderer::webview {

std::string_view ChannelJS();
std::string_view RelayJS();
// A function expression: called with the list of allowed origins.
std::string_view FrameRelayJS();
std::string_view DomainLockJS();
// Defines documentRelaxed() in the framework's world, for the relays.
std::string_view DomainWatchJS();
std::string_view FrameSandboxJS();

}  // namespace quorin::renderer::webview
