#pragma once
// Runtime: the one record through which backend code (the objects bound to the page) reaches the
// framework. The application builds it once, after the event hub has started, and hands it to the
// init method of every bound object:
//
//   Error QuorinInit(quorin::runtime::Runtime* rt) {
//     log_ = rt->Log.New("Counter");
//     counter_ = rt->Store.New("counter", 0);
//     rt->Events.On("reset", [this](const quorin::List&) { counter_->Set(0); });
//     return {};
//   }
//
// The services are created once and never replaced; none of them has state of its own beyond
// what it forwards to, so all of them may be used from any task.

#include <memory>

#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/runtime/browser.h"
#include "quorin/runtime/clipboard.h"
#include "quorin/runtime/desktop.h"
#include "quorin/runtime/dialog.h"
#include "quorin/runtime/events.h"
#include "quorin/runtime/filesystem.h"
#include "quorin/runtime/log.h"
#include "quorin/runtime/menu.h"
#include "quorin/runtime/store.h"
#include "quorin/runtime/window.h"

namespace quorin::runtime {

struct Runtime {
  // `events` and `renderer` must outlive the record; the renderer is the one in force now.
  Runtime(interfaces::EventManager* events, interfaces::Renderer* renderer);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

 private:
  // Declared first so that they exist before the references below are bound.
  std::unique_ptr<runtime::Events> events_;
  std::unique_ptr<runtime::Log> log_;
  std::unique_ptr<runtime::Dialog> dialog_;
  std::unique_ptr<runtime::Window> window_;
  std::unique_ptr<runtime::Browser> browser_;
  std::unique_ptr<runtime::FileSystem> file_system_;
  std::unique_ptr<runtime::StoreProvider> store_;
  std::unique_ptr<runtime::Clipboard> clipboard_;
  std::unique_ptr<runtime::Notifications> notifications_;
  std::unique_ptr<runtime::Tray> tray_;
  std::unique_ptr<runtime::Menu> menu_;

 public:
  runtime::Events& Events;
  runtime::Log& Log;
  runtime::Dialog& Dialog;
  runtime::Window& Window;
  runtime::Browser& Browser;
  runtime::FileSystem& FileSystem;
  runtime::StoreProvider& Store;
  // The renderer's clipboard, when it has one (the native window does, the bridge does not).
  runtime::Clipboard& Clipboard;
  // Over the session bus; they connect on their first use.
  runtime::Notifications& Notifications;
  runtime::Tray& Tray;
  // The window's menu bar (an error without a native window).
  runtime::Menu& Menu;
};

std::unique_ptr<Runtime> NewRuntime(interfaces::EventManager* events,
                                    interfaces::Renderer* renderer);

}  // namespace quorin::runtime
