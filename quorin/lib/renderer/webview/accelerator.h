#pragma once
// Accelerator texts of menu items ("Ctrl+S", "Ctrl+Shift+N", "Alt+F4", "Ctrl+Plus", "F5") read
// into what the toolkits need. Toolkit-free; any thread.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "quorin/lib/core/error.h"

namespace quorin::renderer::webview {

struct Accelerator {
  bool control = false, shift = false, alt = false, super = false;
  // A named key as the toolkit names it ("F5", "Return", "Page_Up", "plus"), or empty, and then
  // `character` is the key's character (a letter in lower case).
  std::string keyName;
  char32_t character = 0;
};

// Modifiers (Ctrl or Control, Shift, Alt, Super; any case) joined by "+" to one key: a single
// character, or one of F1 to F24, Enter, Escape (Esc), Tab, Space, Backspace, Delete (Del),
// Insert, Home, End, PageUp, PageDown, Up, Down, Left, Right, Plus, Minus. "Ctrl++" is Ctrl with
// the plus key.
std::expected<Accelerator, Error> ParseAccelerator(std::string_view text);

}  // namespace quorin::renderer::webview
