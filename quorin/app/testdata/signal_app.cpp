// An App made of recording fakes, run as a real process so that tests can send it signals.
// The build mode comes from QUORIN_TEST_MODE; "running" is printed once the renderer runs.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "quorin/app/app.h"
#include "quorin/testing/fake_binding_manager.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_ipc_manager.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/journal.h"

int main() {
  using namespace quorin::app;
  // Never destroyed: a late signal's handler may still write to it while the process exits.
  auto& journal = *new quorin::testing::Journal;
  const char* mode = std::getenv("QUORIN_TEST_MODE");
  Components components;
  auto renderer = std::make_unique<quorin::testing::FakeRenderer>(&journal);
  renderer->run_until_closed = true;  // until a signal closes it
  renderer->on_run = [] {
    std::printf("running\n");
    std::fflush(stdout);
  };
  components.renderer = std::move(renderer);
  components.ipc = std::make_unique<quorin::testing::FakeIPCManager>(&journal);
  components.bindingManager = std::make_unique<quorin::testing::FakeBindingManager>(&journal);
  components.eventManager = std::make_unique<quorin::testing::FakeEventManager>(&journal);
  auto app = NewApp(nullptr, std::move(components), mode ? mode : "prod");
  app->Run();
  for (const auto& entry : journal.Entries()) std::printf("journal %s\n", entry.c_str());
  return 0;
}
