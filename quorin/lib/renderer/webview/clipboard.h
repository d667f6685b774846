#pragma once
// The desktop's clipboard selection as UTF-8 text, on the build's toolkit. Main thread only; the
// renderer brings other threads' calls here.

#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include "quorin/lib/core/error.h"

namespace quorin::renderer::webview {

using ClipboardRead = std::function<void(std::expected<std::string, Error> text)>;

// The process owns the clipboard with this text until another program takes it.
void SetClipboardText(const std::string& text);
// Asks the clipboard's owner for its text and returns at once; `done` runs on the main thread
// with the text ("" when the clipboard is empty), or an error when it holds no text.
void ReadClipboardText(ClipboardRead done);
// Reads as ReadClipboardText, iterating the main loop here until the answer comes or `limit` has
// passed, for a caller that is on the main thread itself.
std::expected<std::string, Error> ReadClipboardTextHere(std::chrono::milliseconds limit);

}  // namespace quorin::renderer::webview
