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

// Escapes `text` up to its NUL, character by character: a byte below 0x20 and each of < > \ ' "
// becomes \x and two lower-case hex digits; a non-ASCII character (UTF-8) becomes \u and four
// hex digits, or two such escapes (a surrogate pair) beyond U+FFFF, so that the page's string
// holds the character itself; a byte that starts no well-formed UTF-8 sequence becomes \ufffd.
// Every other byte (0x7F too) is copied. Returns the room the output needs: 1 for the terminating
// NUL plus the length of each escape and 1 per copied byte. With no output or a room of 0 it only
// counts; otherwise it writes at most `room` bytes, NUL-terminated, whole escapes only.
std::size_t escapeStyleText(const char* text, char* out, std::size_t room);

// The whole injection script: kStyleFunction applied to the escaped stylesheet.
std::string styleScript(const char* css);

}  // namespace quorin::renderer::webview
