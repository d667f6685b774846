#pragma once
// The initial window size from the configured size and limits. A limit is set only when both of
// its values differ from -1; the minimum is applied first, then the maximum.

namespace quorin::renderer {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool minimumSet = false;
  bool maximumSet = false;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

WindowSize clampSize(int width, int height, int minWidth, int minHeight, int maxWidth,
                     int maxHeight);

}  // namespace quorin::renderer
