// The gallery program with a probe: the same page, plus a script that reports what the page
// shows to the bound Probe object, which prints it as "probe <json>" lines and closes the window
// when told.

#include <cstdio>
#include <string>

#include "quorin/quorin.h"

namespace gallery_tests {
std::string_view ProbeJS();
}

std::string Greeting() { return "Hello from the backend"; }

struct Probe {
  void Report(std::string state) {
    std::printf("probe %s\n", state.c_str());
    std::fflush(stdout);
  }
  void Done() { runtime->Window.Close(); }
  quorin::Error QuorinInit(quorin::runtime::Runtime* rt) {
    runtime = rt;
    return {};
  }
  quorin::runtime::Runtime* runtime = nullptr;
};
QUORIN_METHODS(Probe, Report, Done, QuorinInit)

int main() {
  static Probe probe;
  auto app = quorin::app::CreateApp({
      .Width = 640,
      .Height = 480,
      .Title = "Gallery",
      .JS = std::string(gallery_tests::ProbeJS()),
      .Resizable = true,
      .Assets = &quorin::EmbeddedAssets(),
      .HistoryFallback = true,
  });
  app->Bind(quorin::binding::Function<&Greeting>());
  app->Bind(&probe);
  return app->Run() ? 1 : 0;
}
