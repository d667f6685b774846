/*
 * Translates an accelerator text into a GDK key value and modifier mask, then refuses a
 * combination already taken in the same menu bar.
 */
#include "quorin/lib/renderer/webview/shortcut.h"

#include "quorin/lib/renderer/webview/accelerator.h"

namespace quorin::renderer::webview {

std::expected<Shortcut, Error> ShortcutOf(const std::string& text) {
  auto accelerator = ParseAccelerator(text);
  if (!accelerator) return std::unexpected(accelerator.error());
  guint key = accelerator->keyName.empty() ? gdk_unicode_to_keyval(accelerator->character)
                                           : gdk_keyval_from_name(accelerator->keyName.c_str());
  // An unknown key name comes back as GDK_KEY_VoidSymbol (0xffffff), which lacks the 0x01000000
  // bit, so each needs its own test.
  if (key == 0 || key == GDK_KEY_VoidSymbol || (key & 0x01000000) != 0) {
    // 0x01000000: GDK's stand-in for a character without a key of its own.
    return std::unexpected(Error("accelerator '" + text + "': the toolkit has no key for it"));
  }
  int modifiers = 0;
  // Each modifier is a separate bit: Ctrl+Shift gives 4 | 1 = 5.
  if (accelerator->control) modifiers |= GDK_CONTROL_MASK;
  if (accelerator->shift) modifiers |= GDK_SHIFT_MASK;
#if QUORIN_WEBKIT_API >= 60
  if (accelerator->alt) modifiers |= GDK_ALT_MASK;
#else
  if (accelerator->alt) modifiers |= GDK_MOD1_MASK;
#endif
  if (accelerator->super) modifiers |= GDK_SUPER_MASK;
  return Shortcut{key, GdkModifierType(modifiers)};
}

std::optional<Shortcut> MenuShortcuts::Take(const std::string& accelerator) {
  auto shortcut = ShortcutOf(accelerator);
  // Compares translated keys, not spelling; a text that failed to translate reserves nothing.
  if (shortcut && !used_.emplace(shortcut->key, shortcut->modifiers).second) {
    shortcut =
        std::unexpected(Error("accelerator '" + accelerator + "': another item has the same keys"));
  }
  if (shortcut) return *shortcut;
  // Later refusals leave the first error in place, so failed() can be read once after all items.
  if (!failed_) failed_ = shortcut.error();
  return std::nullopt;
}

}  // namespace quorin::renderer::webview
