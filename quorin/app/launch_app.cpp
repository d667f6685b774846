// The App's side of the launch options: what it does with them before anything starts.
#include <cstdio>
#include <cstdlib>

#include "quorin/app/app.h"
#include "quorin/app/launch.h"
#include "quorin/cmd/cli.h"
#include "quorin/lib/binding/manager.h"
#include "quorin/lib/logger/log.h"

namespace quorin::app {

void App::applyLaunchOptions() {
  const std::vector<std::string> args = cmd::ProcessArguments();
  LaunchOptions launch = ReadLaunchOptions(args, std::getenv("WEBKIT_INSPECTOR_SERVER"));

  if (!launch.typedDeclarationsPath.empty()) {
    // Nothing has started: no thread, no window, no application code but its Bind calls.
    logger::SetLogLevel("error");
    auto* registry = dynamic_cast<binding::Manager*>(binding_manager_.get());
    Error err = registry != nullptr
                    ? registry->WriteTypedDeclarations(launch.typedDeclarationsPath)
                    : Error("this application's binding registry cannot write declarations");
    if (err) {
      std::fprintf(stderr, "Cannot write TypeScript declarations to %s: %s\n",
                   launch.typedDeclarationsPath.c_str(), err.message().c_str());
    }
    std::fflush(stdout);
    std::exit(err ? 1 : 0);
  }

  if (launch.automation) config_->Automation = true;
  if (launch.automationWithoutDriver) {
    log_->Warn(
        "--automation ignored: the process was not started by a WebDriver "
        "(WEBKIT_INSPECTOR_SERVER is not set)");
  }
  if (launch.rest.size() != args.size()) {
    // The debug command line reads the process's arguments: hand it those that are left.
    std::vector<const char*> argv{"app"};
    for (const std::string& arg : launch.rest) argv.push_back(arg.c_str());
    cmd::SetProcessArguments(static_cast<int>(argv.size()), argv.data());
  }
}

void App::declare(binding::DeclaredName declared) {
  // Only the real registry writes declarations; a stand-in has nothing to type.
  if (auto* registry = dynamic_cast<binding::Manager*>(binding_manager_.get())) {
    registry->Declare(std::move(declared));
  }
}

}  // namespace quorin::app
