// A bridge build with one bound function, echo, for the bridge load test (load_bridge_test.py):
// pages, here plain WebSocket clients, call main.echo and expect their argument back.

#include <string>

#include "quorin/quorin.h"

std::string echo(std::string text) { return text; }

int main() {
  auto app = quorin::app::CreateApp({.Title = "Bridge Load"});
  app->Bind(quorin::binding::Function<&echo>());
  app->Run();
  return 0;
}
