// An application whose calls end at the edges: results without JSON form, empty error texts,
// deeply nested arguments and float results, with a stylesheet of non-ASCII text. Built as a
// window (driven by its page, page.js) and as a bridge (driven by a WebSocket client). The page
// reports what it saw through Edges.Report, printed as "report ..." lines.

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "quorin/quorin.h"
#include "tests/probe_report.h"
#include "tests/edges/page_script.h"

struct Edges {
  quorin::runtime::Runtime* rt = nullptr;
  std::shared_ptr<quorin::runtime::Store<double>> level;

  quorin::Error QuorinInit(quorin::runtime::Runtime* runtime) {
    rt = runtime;
    level = rt->Store.New("level", 0.0);
    // A value the page cannot be sent; the getter below returns it.
    (void)level->Set(std::numeric_limits<double>::infinity());
    return {};
  }

  void Report(const std::string& text) { quorin_tests::Report(text); }

  double NaN() { return std::nan(""); }
  double Level() { return level->Get(); }
  quorin::Error EmptyError() { return quorin::Error(""); }
  int EmptyThrow() { throw std::runtime_error(""); }
  float Tenth() { return 0.1f; }
  // How many lists are nested in `v`, counted without recursion.
  int Depth(quorin::Value v) {
    int depth = 0;
    for (const quorin::Value* at = &v; at->is_list(); ++depth) {
      if (at->as_list().empty()) return depth + 1;
      at = &at->as_list()[0];
    }
    return depth;
  }
  quorin::Value Echo(quorin::Value v) { return v; }
  void Done() { rt->Window.Close(); }
};
QUORIN_METHODS(Edges, QuorinInit, Report, NaN, Level, EmptyError, EmptyThrow, Tenth, Depth, Echo,
               Done)

int main() {
  static Edges edges;
  auto app = quorin::app::CreateApp({
      .Width = 480,
      .Height = 320,
      .Title = "Edges Probe",
      .JS = std::string(edges_tests::PageJS()),
      .CSS =
          "#probe::before{content:'\xc3\xa9 \xe2\x86\x92 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80'}",
  });
  app->Bind(&edges);
  app->Run();
  return 0;
}
