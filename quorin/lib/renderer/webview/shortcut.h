#pragma once
// An accelerator text ("Ctrl+S") as the key and modifiers of the toolkit's own, or why the
// toolkit cannot type it. Main thread (the toolkit's key tables).

#include <expected>
#include <string>

#include "quorin/lib/core/error.h"
#include "quorin/lib/renderer/webview/engine.h"

namespace quorin::renderer::webview {

struct Shortcut {
  guint key;
  GdkModifierType modifiers;
};

std::expected<Shortcut, Error> ShortcutOf(const std::string& text);

}  // namespace quorin::renderer::webview
