// Gallery: a quorin application whose page is a plain Vite build (frontend/), a folder of files
// embedded into the program with quorin_embed_assets and shown under the framework's own scheme.

#include <string>

#include "quorin/quorin.h"

std::string Greeting() { return "Hello from the backend"; }

int main() {
  auto app = quorin::app::CreateApp({
      .Width = 640,
      .Height = 480,
      .Title = "Gallery",
      .Resizable = true,
      .Assets = &quorin::EmbeddedAssets(),
      .HistoryFallback = true,  // /about, reloaded, is still the page
  });
  app->Bind(quorin::binding::Function<&Greeting>());
  return app->Run() ? 1 : 0;
}
