// An application whose page tries to leave it, and whose frames try to reach its backend. A
// driver steers it through standard input ("event NAME ARG": emits NAME with ARG to the page;
// "close") and follows its "report ..." lines. Guard.Touch is what no foreign page may run;
// Guard.Report and Guard.Ping are the application page's own calls. A debug build, so that the
// window's refusals (warning level) and the pages it lets load (info level) are in the log.
// NAV_ALLOWED_ORIGIN, when set, is the one origin the application allows.

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "quorin/quorin.h"
#include "tests/nav/page_script.h"
#include "tests/probe_report.h"
#include "tests/stdin_lines.h"

using quorin_tests::Report;

struct Guard {
  quorin::runtime::Runtime* rt = nullptr;

  void Touch(std::string who) { ::Report("touched " + who); }
  void Report(std::string text) { ::Report(text); }
  std::string Ping() { return "pong"; }

  quorin::Error QuorinInit(quorin::runtime::Runtime* runtime) {
    rt = runtime;
    std::thread([this] { readCommands(); }).detach();
    return {};
  }

 private:
  void readCommands() {
    std::string line;
    quorin_tests::StdinLines input;
    while (input.Next(line)) {
      std::string command = line.substr(0, line.find(' '));
      std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
      if (command == "event") {
        const auto space = rest.find(' ');
        rt->Events.Emit(rest.substr(0, space),
                        space == std::string::npos ? std::string() : rest.substr(space + 1));
      } else if (command == "close") {
        rt->Window.Close();
      } else {
        ::Report("unknown-command " + line);
      }
    }
  }
};
QUORIN_METHODS(Guard, Touch, Report, Ping, QuorinInit)

// The configuration; `allowed`, when not empty, is one more origin the application trusts.
quorin::config::AppConfig Configuration(const std::string& allowed) {
  // sample: allowed-origins
  quorin::config::AppConfig config{
      .Width = 800,
      .Height = 400,
      .Title = "Nav Probe",
      .JS = std::string(nav_tests::PageJS()),
  };
  // Pages and frames of this origin, e.g. "https://maps.example.com", reach the backend too.
  if (!allowed.empty()) config.AllowedOrigins = {allowed};
  // end sample
  return config;
}

int main() {
  static Guard guard;
  const char* allowed = std::getenv("NAV_ALLOWED_ORIGIN");
  auto app = quorin::app::CreateApp(Configuration(allowed ? allowed : ""));
  app->Bind(&guard);
  app->Run();
  return 0;
}
