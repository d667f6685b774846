// The binding guide's sample application: functions, an object, records and errors, called by binding.js.
#include <cstdint>
#include <expected>
#include <mutex>
#include <string>
#include <vector>

#include "frontend.h"
#include "quorin/quorin.h"
#include "report.h"

// sample: functions
std::string basic() { return "Hello World!"; }  // main.basic: window.backend.basic()

namespace api {
std::string version() { return "1.0"; }  // api.version: window.backend.version()
}  // namespace api
// end sample

// sample: records
struct Point {
  double x = 0;
  double y = 0;
};
QUORIN_FIELDS(Point, x, y)  // a Point goes to the page as {"x": ..., "y": ...}

Point middle(double x1, double y1, double x2, double y2) { return {(x1 + x2) / 2, (y1 + y2) / 2}; }
// end sample

std::uint8_t brighter(std::uint8_t shade) { return shade + 1 < 256 ? shade + 1 : shade; }

// sample: no-json
double ratio(double a, double b) { return a / b; }   // ratio(0, 0) is NaN, which JSON cannot hold
quorin::Error check() { return quorin::Error(""); }  // a failure without a text
// end sample

// sample: object
class Notes {
 public:
  std::expected<int, quorin::Error> Add(std::string text) {
    if (text.empty()) return std::unexpected(quorin::Error("a note needs some text"));
    std::lock_guard lock(mu_);  // calls may overlap: the object guards its own state
    notes_.push_back(std::move(text));
    return static_cast<int>(notes_.size());
  }

  quorin::Error Remove(int index) {
    std::lock_guard lock(mu_);
    if (index < 0 || index >= static_cast<int>(notes_.size())) {
      return quorin::Errorf("there is no note %d", index);
    }
    notes_.erase(notes_.begin() + index);
    return {};
  }

  std::vector<std::string> All() {
    std::lock_guard lock(mu_);
    return notes_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> notes_;
};
QUORIN_METHODS(Notes, Add, Remove, All)  // in the class's namespace
// end sample

int main() {
  static Report report;
  // sample: bind
  static Notes notes;  // bound by pointer: it must outlive the App
  auto app =
      quorin::app::CreateApp({.Title = "Binding", .JS = std::string(binding_page::FrontendJS())});
  app->Bind(quorin::binding::Function<&basic>());
  app->Bind(quorin::binding::Function<&api::version>());
  app->Bind(quorin::binding::Function("main.add", [](int a, int b) { return a + b; }));
  app->Bind(quorin::binding::Function<&middle>());
  app->Bind(&notes);
  // end sample
  app->Bind(quorin::binding::Function<&brighter>());
  app->Bind(quorin::binding::Function<&ratio>());
  app->Bind(quorin::binding::Function<&check>());
  app->Bind(&report);
  return app->Run() ? 1 : 0;
}
