#pragma once
// WindowPresenter: a renderer whose window can be brought to the front (a second start of the
// application raises the first one's). Found by a dynamic_cast of the renderer; the development
// bridge is not one.

namespace quorin::interfaces {

class WindowPresenter {
 public:
  virtual ~WindowPresenter() = default;
  // Any thread; returns without waiting.
  virtual void Present() = 0;
};

}  // namespace quorin::interfaces
