// An application whose page reports, through a bound call, which page it is; the window closes
// once a page reports "done". Built as a debug and a production executable, so that a driver can
// show that only the debug one takes a development server's page (QUORIN_DEV_URL).

#include <string>

#include "quorin/quorin.h"
#include "tests/probe_report.h"

struct Probe {
  quorin::runtime::Runtime* rt = nullptr;

  quorin::Error QuorinInit(quorin::runtime::Runtime* runtime) {
    rt = runtime;
    return {};
  }
  std::string Report(std::string text) {
    quorin_tests::Report(text);
    if (text.ends_with(" done")) rt->Window.Close();
    return "seen: " + text;
  }
};
QUORIN_METHODS(Probe, QuorinInit, Report)

int main() {
  static Probe probe;
  auto app = quorin::app::CreateApp({
      .Title = "Dev page probe",
      .JS = "window.backend.Probe.Report('own page done');",
  });
  app->Bind(&probe);
  return app->Run() ? 1 : 0;
}
