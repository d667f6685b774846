// An application whose page the test kills and stalls. A driver steers it through standard input
// and follows its "report ..." lines:
//   "event NAME ARG"      emits NAME with ARG to the page
//   "flood SIZE"          emits "test:flood" with SIZE bytes, without pause, until "stop"
//   "title TEXT"          sets the window's title
//   "counter N"           sets the store "counter"
// The backend reports the framework's page events and its store's values ("backend-store N"). LIFECYCLE_RESTART_MS, when set, is the time the
// page may stay unresponsive before the window starts it again.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "quorin/quorin.h"
#include "tests/lifecycle/page_script.h"
#include "tests/probe_report.h"
#include "tests/stdin_lines.h"

using quorin_tests::Report;

namespace {

std::string FirstText(const quorin::List& data) {
  return !data.empty() && data[0].is_string() ? data[0].as_string() : "";
}

}  // namespace

struct Life {
  quorin::runtime::Runtime* rt = nullptr;
  std::shared_ptr<quorin::runtime::Store<int>> counter;
  std::atomic<bool> flooding = false;
  std::atomic<long> flooded = 0;

  std::string Ping() { return "pong"; }
  void Report(std::string text) { ::Report(text); }

  quorin::Error QuorinInit(quorin::runtime::Runtime* runtime) {
    rt = runtime;
    counter = rt->Store.New("counter", 0);
    // Every value the backend's store takes, from either side: the driver waits for the page's
    // first value to be in before it sets one, since the two would otherwise race.
    counter->Subscribe([](int value) { ::Report("backend-store " + std::to_string(value)); });
    for (const char* name :
         {"quorin:page-restarted", "quorin:page-unresponsive", "quorin:page-responsive"}) {
      std::string event = name;
      rt->Events.On(event, [event](const quorin::List& data) {
        ::Report("event " + event + (data.empty() ? "" : " " + FirstText(data)));
      });
    }
    std::thread([this] { readCommands(); }).detach();
    return {};
  }

 private:
  void readCommands() {
    quorin_tests::StdinLines input;
    std::string line;
    while (input.Next(line)) {
      const std::string command = line.substr(0, line.find(' '));
      const std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
      if (command == "event") {
        const auto space = rest.find(' ');
        rt->Events.Emit(rest.substr(0, space),
                        space == std::string::npos ? std::string() : rest.substr(space + 1));
      } else if (command == "flood") {
        flooding = true;
        std::thread([this, size = std::stoul(rest)] {
          const std::string data(size, 'f');
          while (flooding) {
            rt->Events.Emit("test:flood", data);
            ++flooded;
          }
        }).detach();
      } else if (command == "stop") {
        flooding = false;
      } else if (command == "flooded") {
        ::Report("flooded " + std::to_string(flooded.load()));
      } else if (command == "title") {
        rt->Window.SetTitle(rest);
      } else if (command == "counter") {
        (void)counter->Set(std::stoi(rest));
      } else {
        ::Report("unknown-command " + line);
      }
    }
  }
};
QUORIN_METHODS(Life, Ping, Report, QuorinInit)

int main() {
  static Life life;
  const char* restart = std::getenv("LIFECYCLE_RESTART_MS");
  const char* limit = std::getenv("LIFECYCLE_MEMORY_LIMIT_MIB");
  auto app = quorin::app::CreateApp({
      .Width = 600,
      .Height = 400,
      .Title = "Lifecycle Probe",
      .JS = std::string(lifecycle_tests::PageJS()),
      .Resizable = true,
      .RestartUnresponsivePageAfterMs = restart ? std::atoi(restart) : 0,
      .WebProcessMemoryLimitMiB = limit ? std::atoi(limit) : 0,
  });
  app->Bind(&life);
  return app->Run() ? 1 : 0;
}
