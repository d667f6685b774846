// An application that exercises the runtime services in a real window. A driver steers it through
// standard input, one command a line, and follows it through the "report ..." lines it prints on
// standard output (from the backend's listeners and subscribers, and from the page through the
// bound Tester.Report). Built as a debug build, so the framework's own lines are logged too.
//
// Commands:
//   backend stores: "set N", "update" (adds 1), "get" (the counter); "greet JSON-TEXT" (the
//     greeting)
//   page stores, asked through events: "page-set N", "page-update" (doubles), "page-null" (the
//     counter); "page-greet" (appends " back" to the greeting); "page-early" (reports the page's
//     value of the store the backend set before the page existed, then sets 4); "page-fragile"
//     (the page sets the store "fragile" and emits "page:fragile": one backend subscriber and one
//     listener of each throw, the others report)
//   "ping N" (the page answers "pong N" through a bound call), "title TEXT", "close".

#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "quorin/lib/core/json.h"
#include "quorin/quorin.h"
#include "tests/runtime/page_script.h"
#include "tests/probe_report.h"
#include "tests/stdin_lines.h"

using quorin_tests::JSONOf;
using quorin_tests::Report;

struct Tester {
  quorin::runtime::Runtime* rt = nullptr;
  std::shared_ptr<quorin::runtime::Store<int>> counter;
  std::shared_ptr<quorin::runtime::Store<std::string>> greeting;
  std::shared_ptr<quorin::runtime::Store<int>> early;
  std::shared_ptr<quorin::runtime::Store<int>> zero;
  std::shared_ptr<quorin::runtime::Store<int>> fragile;

  void Report(std::string text) { ::Report(text); }

  quorin::Error QuorinInit(quorin::runtime::Runtime* runtime) {
    rt = runtime;
    counter = rt->Store.New("counter", 0);
    counter->Subscribe([](int v) { ::Report("backend-sub1 " + std::to_string(v)); });
    counter->Subscribe([](int v) { ::Report("backend-sub2 " + std::to_string(v)); });
    counter->OnError([](const quorin::Error& err) { ::Report("backend-error " + err.message()); });
    greeting = rt->Store.New("greeting", std::string());
    greeting->Subscribe(
        [](std::string v) { ::Report("backend-greeting " + quorin::json::Quote(v)); });

    // Set before the page exists: the event goes out, but no page store is there to keep it.
    early = rt->Store.New("early", 0);
    early->Subscribe([](int v) { ::Report("backend-early " + std::to_string(v)); });
    if (auto err = early->Set(3)) return err;

    // The page creates its store of this name with the initial value 0, which it sends.
    zero = rt->Store.New("zero", 5);
    zero->Subscribe([](int v) { ::Report("backend-zero " + std::to_string(v)); });

    // Callables that throw: logged, and the others go on.
    fragile = rt->Store.New("fragile", 0);
    fragile->Subscribe([](int) { throw std::runtime_error("fragile subscriber broke"); });
    fragile->Subscribe([](int v) { ::Report("backend-fragile-sub " + std::to_string(v)); });
    rt->Events.On("page:fragile",
                  [](const quorin::List&) { throw std::runtime_error("fragile listener broke"); });
    rt->Events.On("page:fragile",
                  [](const quorin::List&) { ::Report("backend-fragile-listener"); });

    // Once the page's script has run, greet it; it answers with an event of its own.
    rt->Events.On("quorin:ready", [this](const quorin::List&) {
      rt->Events.Emit("backend:hello", "from the backend", 42, true,
                      std::vector<std::string>{"a", "b"});
    });
    rt->Events.On("page:hello", [](const quorin::List& data) {
      ::Report("backend-got page:hello " + JSONOf(data));
    });

    std::thread([this] { readCommands(); }).detach();
    return {};
  }

  void QuorinShutdown() { ::Report("backend-shutdown"); }

 private:
  void readCommands() {
    std::string line;
    quorin_tests::StdinLines input;
    while (input.Next(line)) {
      const auto space = line.find(' ');
      const std::string command = line.substr(0, space);
      const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
      if (command == "set") {
        auto err = counter->Set(std::stoi(arg));
        ::Report("backend-set " + arg + (err ? " error " + err.message() : ""));
      } else if (command == "update") {
        counter->Update([](int v) { return v + 1; });
      } else if (command == "get") {
        ::Report("backend-get " + std::to_string(counter->Get()));
      } else if (command == "page-set") {
        rt->Events.Emit("test:page-set", std::stoi(arg));
      } else if (command == "greet") {
        auto text = quorin::json::ReadAll(arg);
        if (!text || !text->is_string()) {
          ::Report("bad-command " + line);
          continue;
        }
        if (auto err = greeting->Set(text->as_string())) ::Report("backend-error " + err.message());
      } else if (command == "page-update" || command == "page-null" || command == "page-greet" ||
                 command == "page-early" || command == "page-fragile") {
        rt->Events.Emit("test:" + command);
      } else if (command == "ping") {
        rt->Events.Emit("test:ping", arg);
      } else if (command == "title") {
        rt->Window.SetTitle(arg);
        ::Report("title-set " + arg);
      } else if (command == "close") {
        rt->Window.Close();
      } else {
        ::Report("unknown-command " + line);
      }
    }
  }
};
QUORIN_METHODS(Tester, Report, QuorinInit, QuorinShutdown)

int main() {
  static Tester tester;
  auto app = quorin::app::CreateApp({
      .Width = 640,
      .Height = 480,
      .Title = "Runtime Probe",
      .JS = std::string(runtime_tests::PageJS()),
  });
  app->Bind(&tester);
  return app->Run() ? 1 : 0;
}
