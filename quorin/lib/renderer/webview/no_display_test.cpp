/*
 * Checks that opening a window with no display returns an error value, with both display variables
 * removed and the X11 backend forced before the call.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "quorin/lib/renderer/webview/webview.h"

namespace quorin::renderer::webview {
namespace {

TEST(NewWebview, WithoutDisplayGivesAnError) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("GDK_BACKEND", "x11", 1);
  auto window = NewWebview(WindowSettings{});
  ASSERT_FALSE(window.has_value());
  EXPECT_EQ(window.error().message(), "cannot open a window: no display");
}

}  // namespace
}  // namespace quorin::renderer::webview
