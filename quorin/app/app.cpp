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
      bindingManager_(std::move(components.bindingManager)),
      eventManager_(std::move(components.eventManager)),
      buildMode_(build_mode),
      newBridge_(std::move(components.newBridge)) {}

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
  KeepAlive(singleInstance_);
  KeepAlive(runtime_);
  KeepAlive(eventManager_);
  KeepAlive(bindingManager_);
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
  if (app->buildMode_ == "prod") {
    app->config_->DisableInspector = true;
  } else {
    app->cli_ = app->setupCli();
  }
  return app;
}

Error App::Run() {
  applyLaunchOptions();
  Error err;
  if (buildMode_ != "prod") {
    err = cli_->Run();
    if (err && !startAttempted_) {
      // The command line has said what was wrong and shown the help; end as flag parsers do.
      std::fflush(stdout);
      std::exit(2);
    }
  } else {
    logLevel_ = "error";
    err = start();
  }
  if (err) log_->Error(err.message());
  return err;
}

Error App::start() {
  startAttempted_ = true;
  logger::SetLogLevel(logLevel_);
  log_->Info("Starting");

  if (buildMode_ == "bridge" && newBridge_) renderer_ = newBridge_();
  useDevServer();

  // Before any window or web process: a second start only hands its arguments over.
  auto first = claimSingleInstance();
  if (!first) return first.error();
  if (!*first) {
    log_->Info("Another instance runs: it has the arguments");
    std::fflush(stdout);
    std::exit(0);
  }

  if (auto err = renderer_->Initialise(config_.get(), ipc_.get(), eventManager_.get())) return err;

  // The handler outlives the App object (signals can come after the entry returns), so it holds
  // the logger and the renderer, which live until the process ends, not the App.
  HandleTerminationSignals([log = log_, renderer = renderer_.get()] {
    log->Debug("SIGNAL CAUGHT! Starting Shutdown");
    renderer->Close();
  });

  eventManager_->Start(renderer_.get());
  ipc_->Start(eventManager_.get(), bindingManager_.get());

  runtime_ = runtime::NewRuntime(eventManager_.get(), renderer_.get());
  servePageServices();

  if (auto err = bindingManager_->Start(renderer_.get(), interfaces::Runtime(runtime_.get()))) {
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
  if (buildMode_ == "prod" || buildMode_ == "bridge") return;
  const char* value = std::getenv(kDevURLVariable);
  if (value == nullptr || *value == '\0') return;
  auto address = CheckDevURL(value);
  if (!address) {
    log_->Errorf("Ignoring %s='%s': %s; showing the application's own page", kDevURLVariable,
                 value, address.error().message().c_str());
    return;
  }
  log_->Infof("Showing the development server's page %s instead of the application's own",
              address->c_str());
  config_->DevURL = std::move(*address);
}

void App::shutdown() {
  log_->Debug("Shutting down");
  bindingManager_->Shutdown();
  ipc_->Shutdown();
  eventManager_->Shutdown();
  log_->Debug("Cleanly Shutdown");
}

}  // namespace quorin::app
