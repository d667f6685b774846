#pragma once
// The script that adds a stylesheet to the page, and the escaping that lets any stylesheet sit
// inside its double-quoted string argument.

#include <cstddef>
#include <string>

namespace quorin::renderer::webview {

// Appends a text/css style element holding its argument to the document head.
inline constexpr const char* kStyleFunction =
    "(function(e){var t=document.createElement('style'),d=document.head||"
    "document.getElementsByTagName('head')[0];t.setAttribute('type','text/css'),t.styleSheet?"
    "t.styleSheet.cssText=e:t.appendChild(document.createTextNode(e)),d.appendChild(t)})";

// Escapes the bytes of `text` up to its NUL: a byte below 0x20 or above 0x7F, and each of
// < > \ ' ", becomes \x and two lower-case hex digits; every other byte (0x7F too) is copied.
// Returns the room the output needs: 1 for the terminating NUL plus 4 per escaped and 1 per
// copied byte. With no output or a room of 0 it only counts; otherwise it writes at most `room`
// bytes, NUL-terminated.
std::size_t escapeStyleText(const char* text, char* out, std::size_t room);

// The whole injection script: kStyleFunction applied to the escaped stylesheet.
std::string styleScript(const char* css);

}  // namespace quorin::renderer::webview
