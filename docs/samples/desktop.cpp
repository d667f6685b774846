// The desktop guide's sample: a tray icon with a menu, a notification with an action, and the
// clipboard, driven by desktop.js.
#include <string>

#include "frontend.h"
#include "quorin/quorin.h"
#include "report.h"

// sample: backend
class Inbox {
 public:
  quorin::Error QuorinInit(quorin::runtime::Runtime* rt) {
    runtime_ = rt;
    log_ = rt->Log.New("Inbox");
    // A chosen menu item arrives as "quorin:tray:menu" with the item's ID.
    rt->Events.On("quorin:tray:menu", [this](const quorin::List& data) {
      if (!data.empty() && data[0] == quorin::Value("quit")) runtime_->Window.Close();
    });
    // The user's choice of a notification's action: the notification's id and the action's ID.
    rt->Events.On("quorin:notification:action", [this](const quorin::List& data) {
      if (data.size() == 2 && data[1] == quorin::Value("open"))
        runtime_->Window.SetTitle("Inbox: open");
    });
    quorin::runtime::TrayIcon icon{
        .Icon = "mail-unread",  // a theme's icon name, or a file's absolute path
        .Tooltip = "No new messages",
        .Menu = {{.ID = "open", .Label = "_Open"},
                 {.Separator = true},
                 {.ID = "quit", .Label = "_Quit"}},
    };
    // A desktop without a tray host refuses; the application goes on without the icon.
    if (auto err = rt->Tray.Show(icon)) log_->Warn("No tray icon: " + err.message());
    return {};
  }

  // Called by the page when a message comes in.
  quorin::Error Arrived(std::string from) {
    runtime_->Tray.SetTooltip("A message from " + from);
    auto id = runtime_->Notifications.Send({.Title = "New message",
                                            .Body = "From " + from,
                                            .Actions = {{.ID = "open", .Label = "Open"}}});
    if (!id) return id.error();  // no notification service on this desktop
    return {};
  }

 private:
  quorin::runtime::Runtime* runtime_ = nullptr;
  std::shared_ptr<quorin::logger::CustomLogger> log_;
};
QUORIN_METHODS(Inbox, QuorinInit, Arrived)
// end sample

int main() {
  static Report report;
  static Inbox inbox;
  auto app =
      quorin::app::CreateApp({.Title = "Desktop", .JS = std::string(desktop_page::FrontendJS())});
  app->Bind(&inbox);
  app->Bind(&report);
  return app->Run() ? 1 : 0;
}
