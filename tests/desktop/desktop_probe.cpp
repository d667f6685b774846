// The clipboard, notifications and the tray from the page of a real window, on a private session
// bus where this program also plays the desktop: a notification server that chooses an action
// of each notification at once, and a status notifier watcher whose host clicks the tray menu's
// item "quit" as soon as the icon registers. The page reports what it saw through Report.Line,
// checked by the runner against desktop_probe.expected, and ends with Report.Done.

#include <cstdio>
#include <string>

#include "frontend.h"
#include "quorin/lib/desktop/test_services.h"
#include "quorin/quorin.h"

namespace {

using quorin::desktop::testing::ClickMenuItem;
using quorin::desktop::testing::MenuOf;
using quorin::desktop::testing::NotificationServer;
using quorin::desktop::testing::Peer;
using quorin::desktop::testing::PrivateBus;
using quorin::desktop::testing::Watcher;

NotificationServer* server = nullptr;

}  // namespace

struct Report {
  void Line(std::string line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  void Done() { runtime->Window.Close(); }
  // What another program reads from the clipboard.
  std::string XclipOut() {
    std::string out;
    if (FILE* p = popen("timeout 10 xclip -selection clipboard -o 2>/dev/null", "r")) {
      char buffer[256];
      for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
      pclose(p);
    }
    return out;
  }
  // What the notification server received last: title, body and actions.
  std::string Notified() {
    auto received = server->received();
    if (received.empty()) return "nothing";
    const auto& last = received.back();
    std::string text = last.title + " | " + last.body + " |";
    for (const auto& part : last.actions) text += " " + part;
    return text;
  }
  quorin::Error QuorinInit(quorin::runtime::Runtime* rt) {
    runtime = rt;
    return {};
  }
  quorin::runtime::Runtime* runtime = nullptr;
};
QUORIN_METHODS(Report, Line, Done, XclipOut, Notified, QuorinInit)

int main() {
  static PrivateBus bus;
  if (!bus.Start()) {
    std::fprintf(stderr, "no dbus-daemon to start a private session bus\n");
    return 1;
  }
  int status;
  {
    Peer peer;
    NotificationServer notificationServer(peer, "open");
    server = &notificationServer;
    // As a host does once an item registers: looks at its menu and clicks one item.
    Watcher watcher(peer, [&peer](std::string item) {
      for (const auto& entry : MenuOf(peer, item)) {
        if (entry.label == "Quitter") ClickMenuItem(peer, item, entry.id);
      }
    });
    static Report report;
    auto app = quorin::app::CreateApp(
        {.Title = "Desktop services", .JS = std::string(desktop_page::FrontendJS())});
    app->Bind(&report);
    status = app->Run() ? 1 : 0;
  }
  bus.Stop();
  return status;
}
