#pragma once
// An accelerator text ("Ctrl+S") as the key and modifiers of the toolkit's own, or why the
// toolkit cannot type it. Main thread (the toolkit's key tables).

#include <expected>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "quorin/lib/core/error.h"
#include "quorin/lib/renderer/webview/engine.h"

namespace quorin::renderer::webview {

struct Shortcut {
  guint key;
  GdkModifierType modifiers;
};

std::expected<Shortcut, Error> ShortcutOf(const std::string& text);

// The shortcuts of one menu bar, where a key belongs to one item at most.
class MenuShortcuts {
 public:
  // The shortcut of an item's accelerator, or none when it is refused; the first refusal is kept.
  std::optional<Shortcut> Take(const std::string& accelerator);
  const Error& failed() const { return failed_; }

 private:
  std::set<std::pair<guint, int>> used_;
  Error failed_;
};

}  // namespace quorin::renderer::webview
