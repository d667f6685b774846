#pragma once
// Window: control of the application's window, forwarded to the renderer, which moves the work
// onto the window's main thread. Any thread.

#include <memory>
#include <string>

#include "quorin/lib/core/error.h"
#include "quorin/lib/interfaces/interfaces.h"

namespace quorin::runtime {

class Window {
 public:
  explicit Window(interfaces::Renderer* renderer) : renderer_(renderer) {}

  // A CSS colour text ("#131313", "rgba(0,0,0,0.5)"); the error says why it was refused.
  Error SetColour(const std::string& colour) const { return renderer_->SetColour(colour); }
  void SetMinSize(int width, int height) const { renderer_->SetMinSize(width, height); }
  void SetMaxSize(int width, int height) const { renderer_->SetMaxSize(width, height); }
  void Fullscreen() const { renderer_->Fullscreen(); }
  void UnFullscreen() const { renderer_->UnFullscreen(); }
  void SetTitle(const std::string& title) const { renderer_->SetTitle(title); }
  // Closes the window, which ends the application's run.
  void Close() const { renderer_->Close(); }

 private:
  interfaces::Renderer* renderer_;
};

inline std::unique_ptr<Window> NewWindow(interfaces::Renderer* renderer) {
  return std::make_unique<Window>(renderer);
}

}  // namespace quorin::runtime
