// The page's checks arrive through Report, which prints them and closes the window (or, in the
// bridge build, the bridge), so that the program ends by itself.

#include <cstdio>
#include <string>

#include "quorin/quorin.h"

struct Checks {
  void Report(std::string results) {
    std::printf("assets: %s\n", results.c_str());
    std::fflush(stdout);
    runtime->Window.Close();
  }

  quorin::Error QuorinInit(quorin::runtime::Runtime* rt) {
    runtime = rt;
    return {};
  }

  quorin::runtime::Runtime* runtime = nullptr;
};
QUORIN_METHODS(Checks, Report, QuorinInit)

int main() {
  static Checks checks;
  auto app = quorin::app::CreateApp({
      .Width = 480,
      .Height = 320,
      .Title = "Folder checks",
      .Resizable = true,
      .Assets = &quorin::EmbeddedAssets(),
      .HistoryFallback = true,
      .ContentSecurityPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'",
  });
  app->Bind(&checks);
  return app->Run() ? 1 : 0;
}
