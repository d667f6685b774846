// @TITLE@: the program. The same file makes the window build (@NAME@), the debug build
// (@NAME@-debug: a command line, debug logging, and QUORIN_DEV_URL for the dev server's page) and
// the bridge build (@NAME@-bridge: the backend for a page in a browser).

#include <string>

#include "quorin/quorin.h"
#include "todos.h"

int main() {
  static Todos todos;  // bound by pointer: it must outlive the App
  auto app = quorin::app::CreateApp({
      .Width = 480,
      .Height = 640,
      .Title = "@TITLE@",
      .Colour = "#1e1e24",
      .Resizable = true,
      .Assets = &quorin::EmbeddedAssets(),  // the page's folder, embedded by quorin_embed_assets
  });
  app->Bind(&todos);
  DeclareTodoTypes(*app);
  return app->Run() ? 1 : 0;
}
