// The page calls one bound function and one method, then reports both results through Report,
// which prints them and closes the window, so that the program ends by itself.

#include <cstdio>
#include <string>

#include "frontend.h"
#include "quorin/quorin.h"

int add(int a, int b) { return a + b; }

struct Greeter {
  std::string Greet(std::string name) { return "Hello, " + name + "!"; }

  void Report(std::string line) {
    std::printf("consumer: %s\n", line.c_str());
    std::fflush(stdout);
    runtime->Window.Close();
  }

  quorin::Error QuorinInit(quorin::runtime::Runtime* rt) {
    runtime = rt;
    return {};
  }

  quorin::runtime::Runtime* runtime = nullptr;
};
QUORIN_METHODS(Greeter, Greet, Report, QuorinInit)

int main() {
  static Greeter greeter;
  auto app = quorin::app::CreateApp({.Width = 400,
                                     .Height = 300,
                                     .Title = "Consumer",
                                     .JS = std::string(consumer::FrontendJS()),
                                     .Colour = "#203040"});
  app->Bind(quorin::binding::Function<&add>());
  app->Bind(&greeter);
  return app->Run() ? 1 : 0;
}
