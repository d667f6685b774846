// An application that uses the window's desktop services: a menu bar set at start (and later by
// the page), one instance per session, and dropped files. A driver steers it through standard
// input and reads its "report ..." lines on standard output: from the backend's listeners and,
// through the bound Probe.Report, from the page.
//
// Commands: "page-menu", "page-menu-bad", "page-menu-clear" (the page sets the menu), "menu-bad"
// (the backend sets a menu the window refuses, from a task), "ping" (the page answers where it
// is), "close".

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "quorin/quorin.h"
#include "tests/desktop_window/page_script.h"
#include "tests/probe_report.h"
#include "tests/stdin_lines.h"

using quorin_tests::JSONOf;
using quorin_tests::Report;

namespace {

using quorin::interfaces::MenuItem;

const quorin::interfaces::Menu kStartMenu = {
    {.Label = "File",
     .Items = {{.ID = "save", .Label = "Save", .Accelerator = "Ctrl+S"},
               MenuItem::Separator(),
               {.ID = "quit", .Label = "Quit", .Accelerator = "Ctrl+Q"}}},
    {.Label = "View",
     .Items = {{.ID = "dark",
                .Label = "Dark",
                .Accelerator = "Ctrl+D",
                .Type = MenuItem::Kind::Check,
                .Checked = true}}},
};

}  // namespace

struct Probe {
  quorin::runtime::Runtime* rt = nullptr;

  void Report(std::string text) { ::Report("page " + text); }

  quorin::Error QuorinInit(quorin::runtime::Runtime* runtime) {
    rt = runtime;
    for (const char* name : {"quorin:menu", "quorin:second-instance", "quorin:files-dropped"}) {
      const std::string event = std::string(name).substr(7);
      rt->Events.On(name, [event](const quorin::List& data) {
        ::Report("backend " + event + " " + JSONOf(data));
      });
    }
    rt->Events.On("quorin:ready", [](const quorin::List&) { ::Report("ready"); });
    // On the main thread, before the loop runs: set at once.
    if (auto err = rt->Menu.Set(kStartMenu)) return err;
    std::thread([this] { readCommands(); }).detach();
    return {};
  }

 private:
  void readCommands() {
    std::string line;
    quorin_tests::StdinLines input;
    while (input.Next(line)) {
      if (line == "menu-bad") {
        // Keys the toolkit cannot type, and the same keys for two items.
        for (const auto& [first, second] :
             {std::pair{"Ctrl+😀", ""}, {"Ctrl+Shift+A", "ctrl+shift+a"}}) {
          quorin::interfaces::Menu menu{
              {.Label = "File",
               .Items = {{.ID = "a", .Label = "A", .Accelerator = first},
                         {.ID = "b", .Label = "B", .Accelerator = second}}}};
          auto err = rt->Menu.Set(menu);
          ::Report("backend menu-bad " + (err ? err.message() : std::string("accepted")));
        }
      } else if (line == "close") {
        rt->Window.Close();
      } else if (line.starts_with("page-") || line == "ping") {
        rt->Events.Emit("test:" + line);
      } else {
        ::Report("unknown-command " + line);
      }
    }
  }
};
QUORIN_METHODS(Probe, Report, QuorinInit)

int main() {
  static Probe probe;
  auto app = quorin::app::CreateApp({
      .Width = 640,
      .Height = 480,
      .Title = "Desktop Probe",
      .JS = std::string(desktop_window_tests::PageJS()),
      .CSS = "html,body{margin:0;height:100%;background:#2040a0}",
      .Resizable = true,
      .SingleInstanceID = "quorin.tests.DesktopProbe",
      .AcceptDroppedFiles = true,
  });
  app->Bind(&probe);
  return app->Run() ? 1 : 0;
}
