// CreateApp with the real components. Kept apart from the App so that programs which assemble
// their own components (tests) need neither the real ones nor a build mode.
#include "quorin/app/app.h"
#include "quorin/lib/binding/manager.h"
#include "quorin/lib/event/manager.h"
#include "quorin/lib/ipc/manager.h"
#include "quorin/lib/renderer/bridge.h"
#include "quorin/lib/renderer/webview.h"

namespace quorin::app {
namespace {

Components RealComponents() {
  Components c;
  c.renderer = renderer::NewWebView();
  c.ipc = ipc::NewManager();
  c.bindingManager = binding::NewManager();
  c.eventManager = event::NewManager();
  c.newBridge = [] { return renderer::NewBridge(); };
  return c;
}

}  // namespace

std::unique_ptr<App> CreateApp() { return NewApp(nullptr, RealComponents(), BuildMode); }

std::unique_ptr<App> CreateApp(const config::AppConfig& config) {
  return NewApp(&config, RealComponents(), BuildMode);
}

}  // namespace quorin::app
