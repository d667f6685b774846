#pragma once
// Clipboard: the desktop's clipboard selection, as text. Implemented by a renderer that has a
// native window; found by a dynamic_cast of the renderer, so that a renderer without one (the
// development bridge) simply does not offer it.

#include <expected>
#include <string>

#include "quorin/lib/core/error.h"

namespace quorin::interfaces {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Any thread. Puts UTF-8 text on the clipboard; the window owns it until another program
  // takes the clipboard.
  virtual Error SetText(const std::string& text) = 0;
  // Any thread. The clipboard's text as UTF-8; empty when the clipboard is empty. An error when
  // it holds no text (an image, say) or its owner does not answer.
  virtual std::expected<std::string, Error> Text() = 0;
};

}  // namespace quorin::interfaces
