// The App's side of the desktop services: one instance per session, and the runtime services the
// page reaches through the framework's own calls.
#include "quorin/app/app.h"
#include "quorin/app/single_instance.h"
#include "quorin/cmd/cli.h"
#include "quorin/lib/binding/manager.h"
#include "quorin/lib/core/task.h"
#include "quorin/lib/interfaces/window_presenter.h"
#include "quorin/runtime/page_calls.h"
#include "quorin/runtime/runtime.h"

namespace quorin::app {

std::expected<bool, Error> App::claimSingleInstance() {
  // The bridge build runs no loop of the toolkit's to answer a second start, and a second bridge
  // could not listen on the same address anyway: one instance is for the window builds.
  if (config_->SingleInstanceID.empty() || build_mode_ == "bridge") return true;
  // The hand-over runs on the main thread while its loop runs, after start has made the hub and
  // the renderer ready; the hub may make its caller wait, so the event goes from a task.
  auto onArguments = [events = event_manager_.get(),
                      renderer = renderer_.get()](std::vector<std::string> arguments) {
    List data;
    for (auto& argument : arguments) data.emplace_back(std::move(argument));
    Go([events, data = std::move(data)] { events->Emit("quorin:second-instance", data); });
    if (auto* window = dynamic_cast<interfaces::WindowPresenter*>(renderer)) window->Present();
  };
  auto outcome = SingleInstance::Claim(config_->SingleInstanceID, cmd::ProcessArguments(),
                                       std::move(onArguments), log_);
  if (!outcome) return std::unexpected(outcome.error());
  single_instance_ = std::move(outcome->guard);
  return outcome->first;
}

void App::servePageServices() {
  auto* registry = dynamic_cast<binding::Manager*>(binding_manager_.get());
  if (!registry) return;
  runtime::ServePageCalls(*registry, *runtime_);  // the clipboard, notifications, tray and menu
}

}  // namespace quorin::app
