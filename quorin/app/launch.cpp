#include "quorin/app/launch.h"

#include <string_view>

namespace quorin::app {
namespace {

constexpr std::string_view kTypescript = "--quorin-typescript=";

}  // namespace

LaunchOptions ReadLaunchOptions(std::vector<std::string> args, const char* inspectorServer) {
  LaunchOptions options;
  // Only as the sole argument, so that no application's own arguments can ever reach it.
  if (args.size() == 1 && args[0].starts_with(kTypescript) && args[0].size() > kTypescript.size()) {
    options.typedDeclarationsPath = args[0].substr(kTypescript.size());
    return options;
  }
  const bool driver = inspectorServer != nullptr && *inspectorServer != '\0';
  bool flagsEnded = false;  // after "--", arguments belong to the application
  for (std::string& arg : args) {
    if (!flagsEnded && arg == "--automation") {
      (driver ? options.automation : options.automationWithoutDriver) = true;
      continue;
    }
    if (arg == "--") flagsEnded = true;
    options.rest.push_back(std::move(arg));
  }
  return options;
}

}  // namespace quorin::app
