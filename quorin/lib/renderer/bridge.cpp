/*
 * Creates the concrete bridge and hands it out as a plain renderer.
 */
#include "quorin/lib/renderer/bridge.h"

#include "quorin/lib/renderer/bridge/bridge.h"

namespace quorin::renderer {

std::unique_ptr<interfaces::Renderer> NewBridge() { return std::make_unique<bridge::Bridge>(); }

}  // namespace quorin::renderer
