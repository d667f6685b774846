// The events and stores guide's sample: events both ways and one store kept in step with the
// page, driven by stores.js.
#include <string>
#include <vector>

#include "frontend.h"
#include "quorin/quorin.h"
#include "report.h"

// sample: backend
class Shopping {
 public:
  quorin::Error QuorinInit(quorin::runtime::Runtime* rt) {
    runtime_ = rt;
    list_ = rt->Store.New("list", std::vector<std::string>{});  // a Store<std::vector<std::string>>
    // A change from either side reaches the subscribers, each on a task of its own.
    list_->Subscribe([this](const std::vector<std::string>& items) {
      if (items.size() == 2) runtime_->Events.Emit("list:count", static_cast<int>(items.size()));
    });
    // An event from the page: its data values arrive as a list.
    rt->Events.On("list:add", [this](const quorin::List& data) {
      if (data.empty() || !data[0].is_string()) return;
      const std::string item = data[0].as_string();
      list_->Update([&item](std::vector<std::string> items) {  // tells the page and the subscribers
        items.push_back(item);
        return items;
      });
    });
    return {};
  }

 private:
  quorin::runtime::Runtime* runtime_ = nullptr;
  std::shared_ptr<quorin::runtime::Store<std::vector<std::string>>> list_;
};
QUORIN_METHODS(Shopping, QuorinInit)
// end sample

int main() {
  static Report report;
  static Shopping shopping;
  auto app =
      quorin::app::CreateApp({.Title = "Stores", .JS = std::string(stores_page::FrontendJS())});
  app->Bind(&shopping);
  app->Bind(&report);
  return app->Run() ? 1 : 0;
}
