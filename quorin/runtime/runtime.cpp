#include "quorin/runtime/runtime.h"

namespace quorin::runtime {

Runtime::Runtime(interfaces::EventManager* events, interfaces::Renderer* renderer)
    : events_(NewEvents(events)),
      log_(std::make_unique<runtime::Log>()),
      dialog_(NewDialog(renderer)),
      window_(NewWindow(renderer)),
      browser_(std::make_unique<runtime::Browser>()),
      file_system_(std::make_unique<runtime::FileSystem>()),
      store_(NewStoreProvider(*this)),
      clipboard_(
          std::make_unique<runtime::Clipboard>(dynamic_cast<interfaces::Clipboard*>(renderer))),
      notifications_(desktop::NewNotifications(events)),
      tray_(desktop::NewTray(events)),
      menu_(std::make_unique<runtime::Menu>(renderer)),
      Events(*events_),
      Log(*log_),
      Dialog(*dialog_),
      Window(*window_),
      Browser(*browser_),
      FileSystem(*file_system_),
      Store(*store_),
      Clipboard(*clipboard_),
      Notifications(*notifications_),
      Tray(*tray_),
      Menu(*menu_) {}

std::unique_ptr<Runtime> NewRuntime(interfaces::EventManager* events,
                                    interfaces::Renderer* renderer) {
  return std::make_unique<Runtime>(events, renderer);
}

}  // namespace quorin::runtime
