#pragma once
// The development bridge as a renderer: what bridge builds use instead of the window.

#include <memory>

#include "quorin/lib/interfaces/interfaces.h"

namespace quorin::renderer {

// A new, empty bridge; Initialise and Run it like any renderer.
std::unique_ptr<interfaces::Renderer> NewBridge();

}  // namespace quorin::renderer
