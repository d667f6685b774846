// Marbleway: a two-view page whose logo fetches a greeting from the backend.

#include <string>

#include "frontend.h"
#include "quorin/quorin.h"

std::string basic() { return "Hello World!"; }

int main() {
  auto app = quorin::app::CreateApp({
      .Width = 1024,
      .Height = 768,
      .Title = "Marbleway",
      .JS = std::string(marbleway::FrontendJS()),
      .CSS = std::string(marbleway::FrontendCSS()),
      .Colour = "#131313",
  });
  app->Bind(quorin::binding::Function<&basic>());
  return app->Run() ? 1 : 0;
}
