// The debug command line of non-prod builds.
#include "quorin/app/app.h"
#include "quorin/cmd/cli.h"
#include "quorin/cmd/log.h"

namespace quorin::app {

// The flag writes into log_level_ and the action calls start() on this App, so the Cli must not
// run after the App is gone. The banner holds its own copy of the title.
std::unique_ptr<cmd::Cli> App::setupCli() {
  auto cli = cmd::NewCli(config_->Title, "Debug build");
  cli->Version(std::string(cmd::kFrameworkVersion));
  cli->StringFlag("loglevel", "Sets the log level [debug|info|error|panic|fatal]. Default debug",
                  &log_level_);
  cli->Action([this] { return start(); });
  cli->PreRun([title = config_->Title](cmd::Cli& c) {
    c.log().YellowUnderline("%s - Debug Build", title.c_str());
    return Error();
  });
  return cli;
}

}  // namespace quorin::app
