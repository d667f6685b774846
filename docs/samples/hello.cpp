// A first application: one bound function, and a page script that shows its result.
#include <string>

#include "quorin/quorin.h"

std::string basic() { return "Hello World!"; }

int main() {
  auto app = quorin::app::CreateApp({
      .Width = 640,
      .Height = 480,
      .Title = "Hello",
      .JS = "window.backend.basic().then((text) => {"
            "  document.getElementById('app').textContent = text;"
            "});",
  });
  app->Bind(quorin::binding::Function<&basic>());  // the page calls window.backend.basic()
  return app->Run() ? 1 : 0;                       // Run returns the error that stopped the start
}
