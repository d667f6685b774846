// Marbleway with a probe: the same configuration and front-end, plus a script that reports what
// the page shows to the bound Probe object, which prints it as "probe <json>" lines. Built twice:
// with the real `basic`, and with one that fails (MARBLEWAY_BASIC_FAILS).

#include <cstdio>
#include <string>

#include "frontend.h"
#include "quorin/quorin.h"
#include "tests/probe_script.h"

struct Probe {
  void Report(std::string state) {
    std::printf("probe %s\n", state.c_str());
    std::fflush(stdout);
  }
};
QUORIN_METHODS(Probe, Report)

#ifdef MARBLEWAY_BASIC_FAILS
quorin::Error basic() { return quorin::Error("the backend is unavailable"); }
#else
std::string basic() { return "Hello World!"; }
#endif

int main() {
  static Probe probe;
  auto app = quorin::app::CreateApp({
      .Width = 1024,
      .Height = 768,
      .Title = "Marbleway",
      .JS = std::string(marbleway::FrontendJS()) + "\n" + std::string(marbleway_tests::ProbeJS()),
      .CSS = std::string(marbleway::FrontendCSS()),
      .Colour = "#131313",
  });
  app->Bind(quorin::binding::Function<&basic>());
  app->Bind(&probe);
  app->Run();
  return 0;
}
