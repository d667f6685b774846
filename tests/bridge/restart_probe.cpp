// A bridge build for the restart test: started twice in a row on one address, as a developer
// rebuilds and restarts a backend under an open page. PROBE_GENERATION ("1", "2") says which run
// this is; each binds one function the other lacks, so the page sees its functions refreshed.

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "quorin/quorin.h"

namespace {

std::string Generation() {
  const char* value = std::getenv("PROBE_GENERATION");
  return value != nullptr ? value : "1";
}

}  // namespace

// Answers the page's pings and heartbeats with events, keeps a store, and has one call that
// never finishes while the backend runs.
class Probe {
 public:
  quorin::Error QuorinInit(quorin::runtime::Runtime* rt) {
    rt_ = rt;
    counter_ = rt->Store.New("probe:counter", 0);
    rt->Events.On("probe:ping", [this](const quorin::List& data) {
      rt_->Events.Emit("probe:pong", Generation(), data.empty() ? quorin::Value() : data.front());
    });
    rt->Events.On("probe:beat", [this](const quorin::List&) {
      rt_->Events.Emit("probe:beat:heard", Generation());
    });
    return {};
  }

  void SetCounter(int value) { (void)counter_->Set(value); }

  // Pending until the backend goes away.
  std::string Hang() {
    std::this_thread::sleep_for(std::chrono::minutes(5));
    return "too late";
  }

 private:
  quorin::runtime::Runtime* rt_ = nullptr;
  std::shared_ptr<quorin::runtime::Store<int>> counter_;
};
QUORIN_METHODS(Probe, SetCounter, Hang, QuorinInit)

int main() {
  static Probe probe;
  auto app = quorin::app::CreateApp({.Title = "Restart probe", .Colour = "#102030"});
  app->Bind(&probe);
  if (Generation() == "1") {
    app->Bind(quorin::binding::Function("main.onlyBefore", [] { return std::string("before"); }));
  } else {
    app->Bind(quorin::binding::Function("main.onlyAfter", [] { return std::string("after"); }));
  }
  app->Run();
  return 0;
}
