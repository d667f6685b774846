#include "quorin/app/app.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "quorin/app/dev_url.h"
#include "quorin/app/signals.h"
#include "quorin/app/single_instance.h"
#include "quorin/cmd/cli.h"
#include "quorin/lib/logger/log.h"
#include "quorin/runtime/runtime.h"

namespace quorin::app {

App::App(Components components, std::string_view build_mode)
    : renderer_(std::move(components.renderer)),
      ipc_(std::move(components.ipc)),
      log_(logger::NewCustomLogger("App")),
      binding_manager_(std::move(components.bindingManager)),
      event_manager_(std::move(components.eventManager)),
      build_mode_(build_mode),
      new_bridge_(std::move(components.newBridge)) {}

namespace {

// Where an App's parts go when the App itself is destroyed (the entry returning from main): call
// tasks, listener tasks and the page start-up task may still be running and use them, so they
// live until the process ends. Reachable from a global, so leak checkers do not count them.
struct Afterlife {
  std::mutex mu;
  std::vector<std::shared_ptr<void>> parts;
};
Afterlife& Keep() {
  static auto* afterlife = new Afterlife;
  return *afterlife;
}
template <typename T>
void KeepAlive(std::unique_ptr<T>& part) {
  if (!part) return;
  std::lock_guard lock(Keep().mu);
  Keep().parts.emplace_back(std::shared_ptr<T>(std::move(part)));
}

}  // namespace

App::~App() {
  KeepAlive(single_instance_);
  KeepAlive(runtime_);
  KeepAlive(event_manager_);
  KeepAlive(binding_manager_);
  KeepAlive(ipc_);
  KeepAlive(renderer_);
  KeepAlive(cli_);
  KeepAlive(config_);
}

std::unique_ptr<App> NewApp(const config::AppConfig* given, Components components,
                            std::string_view build_mode) {
  std::unique_ptr<App> app(new App(std::move(components), build_mode));
  auto merged = config::newConfig(given);
  if (!merged) app->log_->Fatalf("Cannot use custom HTML: %s", merged.error().message().c_str());
  app->config_ = std::move(*merged);
  if (app->build_mode_ == "prod") {
    app->config_->DisableInspector = true;
  } else {
    app->cli_ = app->setupCli();
  }
  return app;
}

Error App::Run() {
  applyLaunchOptions();
  Error err;
  if (build_mode_ != "prod") {
    err = cli_->Run();
    if (err && !start_attempted_) {
      // The command line has said what was wrong and shown the help; end as flag parsers do.
      std::fflush(stdout);
      std::exit(2);
    }
  } else {
    log_level_ = "error";
    err = start();
  }
  if (err) log_->Error(err.message());
  return err;
}

Error App::start() {
  start_attempted_ = true;
  logger::SetLogLevel(log_level_);
  log_->Info("Starting");

  if (build_mode_ == "bridge" && new_bridge_) renderer_ = new_bridge_();
  useDevServer();

  // Before any window or web process: a second start only hands its arguments over.
  auto first = claimSingleInstance();
  if (!first) return first.error();
  if (!*first) {
    log_->Info("Another instance runs: it has the arguments");
    std::fflush(stdout);
    std::exit(0);
  }

  if (auto err = renderer_->Initialise(config_.get(), ipc_.get(), event_manager_.get())) return err;

  // The handler outlives the App object (signals can come after the entry returns), so it holds
  // the logger and the renderer, which live until the process ends, not the App.
  HandleTerminationSignals([log = log_, renderer = renderer_.get()] {
    log->Debug("SIGNAL CAUGHT! Starting Shutdown");
    renderer->Close();
  });

  event_manager_->Start(renderer_.get());
  ipc_->Start(event_manager_.get(), binding_manager_.get());

  runtime_ = runtime::NewRuntime(event_manager_.get(), renderer_.get());
  servePageServices();

  if (auto err = binding_manager_->Start(renderer_.get(), interfaces::Runtime(runtime_.get()))) {
    return err;
  }

  Error result;
  try {
    result = renderer_->Run();
  } catch (...) {
    shutdown();
    throw;
  }
  shutdown();
  return result;
}

void App::useDevServer() {
  // A production build ships to users; whatever their environment holds must not pick its page.
  if (build_mode_ == "prod" || build_mode_ == "bridge") return;
  const char* value = std::getenv(kDevURLVariable);
  if (value == nullptr || *value == '\0') return;
  auto address = CheckDevURL(value);
  if (!address) {
    log_->Errorf("Ignoring %s='%s': %s; showing the application's own page", kDevURLVariable, value,
                 address.error().message().c_str());
    return;
  }
  log_->Infof("Showing the development server's page %s instead of the application's own",
              address->c_str());
  config_->DevURL = std::move(*address);
}

void App::shutdown() {
  log_->Debug("Shutting down");
  binding_manager_->Shutdown();
  ipc_->Shutdown();
  event_manager_->Shutdown();
  log_->Debug("Cleanly Shutdown");
}

}  // namespace quorin::app
