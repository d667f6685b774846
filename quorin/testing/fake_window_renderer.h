#pragma once
// A renderer with what only a native window has: a menu bar and raising the window. Like
// FakeRenderer it records every operation ("SetMenu()", "Present()") and succeeds unless told
// otherwise. Any thread.

#include <mutex>
#include <optional>

#include "quorin/lib/interfaces/menu_bar.h"
#include "quorin/lib/interfaces/window_presenter.h"
#include "quorin/testing/fake_renderer.h"

namespace quorin::testing {

class FakeWindowRenderer : public FakeRenderer,
                           public interfaces::MenuBar,
                           public interfaces::WindowPresenter {
 public:
  using FakeRenderer::FakeRenderer;

  // Set before use: SetMenu returns it, and keeps the menu it shows otherwise.
  Error menu_error;

  Error SetMenu(const interfaces::Menu& menu) override {
    Record("SetMenu");
    if (menu_error) return menu_error;
    std::lock_guard lock(menu_mu_);
    menu_ = menu;
    return {};
  }
  void Present() override { Record("Present"); }

  // The menu the window shows; none until one was set.
  std::optional<interfaces::Menu> menu() const {
    std::lock_guard lock(menu_mu_);
    return menu_;
  }

 private:
  mutable std::mutex menu_mu_;
  std::optional<interfaces::Menu> menu_;
};

}  // namespace quorin::testing
