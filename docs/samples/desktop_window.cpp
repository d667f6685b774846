// The desktop guide's sample: a menu bar with accelerators, one instance per session and dropped
// files, with desktop_window.js as its page.
#include <string>

#include "frontend.h"
#include "quorin/quorin.h"
#include "report.h"

// sample: backend
using quorin::interfaces::MenuItem;

class Editor {
 public:
  quorin::Error QuorinInit(quorin::runtime::Runtime* rt) {
    auto log = rt->Log.New("Editor");
    // Each entry of the bar is a submenu; every item has an ID, which its event carries.
    if (auto err = rt->Menu.Set({
            {.Label = "File",
             .Items = {{.ID = "open", .Label = "Open…", .Accelerator = "Ctrl+O"},
                       MenuItem::Separator(),
                       {.ID = "quit", .Label = "Quit", .Accelerator = "Ctrl+Q"}}},
            {.Label = "View",
             .Items = {{.ID = "wrap", .Label = "Wrap lines", .Type = MenuItem::Kind::Check}}},
        })) {
      log->Error(err.message());  // refused, or no window (the development bridge)
    }
    rt->Events.On("quorin:menu", [rt](const quorin::List& data) {
      if (data[0].as_string() == "quit") rt->Window.Close();
      // "wrap" comes with its new state: data[1].as_bool()
    });
    // A second start of the application: its arguments, each a text. The window has come to the
    // front.
    rt->Events.On("quorin:second-instance", [log](const quorin::List& arguments) {
      for (const auto& argument : arguments) log->Info("asked to open " + argument.as_string());
    });
    // Files dropped onto the window: one path each.
    rt->Events.On("quorin:files-dropped", [log](const quorin::List& paths) {
      for (const auto& path : paths) log->Info("dropped " + path.as_string());
    });
    return {};
  }
};
QUORIN_METHODS(Editor, QuorinInit)

int main() {
  static Editor editor;
  static Report report;
  auto app = quorin::app::CreateApp({
      .Title = "Editor",
      .JS = std::string(desktop_window_page::FrontendJS()),
      .Resizable = true,
      .SingleInstanceID = "org.example.Editor",  // a second start hands over and ends
      .AcceptDroppedFiles = true,                // drops become "quorin:files-dropped"
  });
  app->Bind(&editor);
  app->Bind(&report);
  return app->Run() ? 1 : 0;
}
// end sample
