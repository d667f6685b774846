/*
 * Works out from the -1 markers which limits hold, then raises each dimension and lowers it. A
 * width of 100 with a minimum of 900 and a maximum of 800 goes to 900, then to 800.
 */
#include "quorin/lib/renderer/window_size.h"

#include <algorithm>

namespace quorin::renderer {

WindowSize clampSize(int width, int height, int minWidth, int minHeight, int maxWidth,
                     int maxHeight) {
  WindowSize size{width, height, minWidth != -1 && minHeight != -1,
                  maxWidth != -1 && maxHeight != -1};
  if (size.minimumSet) {
    size.width = std::max(size.width, minWidth);
    size.height = std::max(size.height, minHeight);
  }
  if (size.maximumSet) {
    size.width = std::min(size.width, maxWidth);
    size.height = std::min(size.height, maxHeight);
  }
  return size;
}

}  // namespace quorin::renderer
