// The notes program with a probe: the same backend and page, plus a script that reports what the
// page shows to the bound Probe object, which prints it as "probe <json>" lines. A debug build, so
// that the backend's own log lines (QuorinShutdown's among them) are written too.

#include <cstdio>
#include <string>

#include "examples/notes/notes.h"
#include "frontend.h"
#include "quorin/quorin.h"

namespace notes_tests {
std::string_view ProbeJS();
}

struct Probe {
  void Report(std::string state) {
    std::printf("probe %s\n", state.c_str());
    std::fflush(stdout);
  }
};
QUORIN_METHODS(Probe, Report)

int main() {
  static Notes backend;
  static Probe probe;
  auto app = quorin::app::CreateApp({
      .Width = 640,
      .Height = 480,
      .Title = "Notes",
      .JS = std::string(notes::FrontendJS()) + "\n" + std::string(notes_tests::ProbeJS()),
      .CSS = std::string(notes::FrontendCSS()),
      .Resizable = true,
  });
  app->Bind(&backend);
  app->Bind(&probe);
  return app->Run() ? 1 : 0;
}
