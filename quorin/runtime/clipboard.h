#pragma once
// Clipboard: the desktop's clipboard selection as UTF-8 text, through the native window. Any
// thread; Text waits for the clipboard's owner (another program, maybe), a few seconds at most.
// Without a native window (the bridge build) every call fails with kClipboardUnavailable.

#include <expected>
#include <memory>
#include <string>

#include "quorin/lib/core/error.h"
#include "quorin/lib/interfaces/clipboard.h"

namespace quorin::runtime {

inline constexpr const char* kClipboardUnavailable =
    "the clipboard is not available without the native window (the bridge build has none)";

class Clipboard {
 public:
  // `clipboard` null: there is none.
  explicit Clipboard(interfaces::Clipboard* clipboard) : clipboard_(clipboard) {}

  Error SetText(const std::string& text) const {
    if (!clipboard_) return Error(kClipboardUnavailable);
    return clipboard_->SetText(text);
  }
  // "" when the clipboard is empty; an error when it holds something else than text.
  std::expected<std::string, Error> Text() const {
    if (!clipboard_) return std::unexpected(Error(kClipboardUnavailable));
    return clipboard_->Text();
  }

 private:
  interfaces::Clipboard* clipboard_;
};

}  // namespace quorin::runtime
