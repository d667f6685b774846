#include "quorin/runtime/runtime.h"

namespace quorin::runtime {

Runtime::Runtime(interfaces::EventManager* events, interfaces::Renderer* renderer)
    : events_(NewEvents(events)),
      log_(std::make_unique<runtime::Log>()),
      dialog_(NewDialog(renderer)),
      window_(NewWindow(renderer)),
      browser_(std::make_unique<runtime::Browser>()),
      fileSystem_(std::make_unique<runtime::FileSystem>()),
      store_(NewStoreProvider(*this)),
      menu_(std::make_unique<runtime::Menu>(renderer)),
      Events(*events_),
      Log(*log_),
      Dialog(*dialog_),
      Window(*window_),
      Browser(*browser_),
      FileSystem(*fileSystem_),
      Store(*store_),
      Menu(*menu_) {}

std::unique_ptr<Runtime> NewRuntime(interfaces::EventManager* events, interfaces::Renderer* renderer) {
  return std::make_unique<Runtime>(events, renderer);
}

}  // namespace quorin::runtime
