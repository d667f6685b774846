// An application that echoes page texts back in a real window: the page (page.js) sends texts of
// every size class and cut strings, feeds the page runtime's Callback texts that are not plain
// lower-case hex, and reports what it saw through Report, which prints one "result {...}" line
// and closes the window.

#include <cstdio>
#include <string>

#include "quorin/quorin.h"

namespace payload_tests {
std::string_view PageJS();
}

std::string echo(std::string text) { return text; }

struct Probe {
  quorin::runtime::Runtime* rt = nullptr;

  quorin::Error QuorinInit(quorin::runtime::Runtime* runtime) {
    rt = runtime;
    // Event data comes back as the backend read it.
    rt->Events.On("payload:cut",
                  [this](const quorin::List& data) { rt->Events.Emit("payload:cut:back", data); });
    return {};
  }

  void Report(std::string report) {
    const std::string line = "result " + report + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    rt->Window.Close();
  }
};
QUORIN_METHODS(Probe, Report, QuorinInit)

int main() {
  static Probe probe;
  auto app = quorin::app::CreateApp({
      .Width = 640,
      .Height = 480,
      .Title = "Payload Probe",
      .JS = std::string(payload_tests::PageJS()),
  });
  app->Bind(quorin::binding::Function<&echo>());
  app->Bind(&probe);
  app->Run();
  return 0;
}
