#pragma once
// Cli: the debug command line. Prints through the coloured console Logger, reads the process's
// arguments unless given some, and runs the root command.
//
//   auto cli = quorin::cmd::NewCli("Marbleway", "Debug build");
//   cli->Version("v1.2.3");
//   cli->StringFlag("loglevel", "Sets the log level ...", &level);
//   cli->Action([&] { return app.start(); });
//   return cli->Run();

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorin/cmd/command.h"
#include "quorin/cmd/log.h"
#include "quorin/lib/core/error.h"

namespace quorin::cmd {

class Cli {
 public:
  Cli(const std::string& name, const std::string& description);
  Cli(const Cli&) = delete;
  Cli& operator=(const Cli&) = delete;

  void Version(const std::string& version);
  Cli* StringFlag(const std::string& name, const std::string& description, std::string* variable);
  Cli* BoolFlag(const std::string& name, const std::string& description, bool* variable);
  // The root command's action.
  Cli* Action(cmd::Action action);
  // Runs before anything else in Run; an error stops Run.
  void PreRun(std::function<Error(Cli&)> step);
  // The command run when the root command has no action and gets no arguments.
  void DefaultCommand(Command* command) { default_command_ = command; }

  // With no arguments, uses the process's arguments after the program name.
  Error Run(std::vector<std::string> args = {});

  Command* rootCommand() const { return root_command_.get(); }
  Command* defaultCommand() const { return default_command_; }
  const Logger& log() const { return *log_; }

 private:
  std::unique_ptr<Logger> log_;
  std::unique_ptr<Command> root_command_;
  Command* default_command_ = nullptr;
  std::function<Error(Cli&)> pre_run_command_;
};

std::unique_ptr<Cli> NewCli(const std::string& name, const std::string& description);

// Remembers the process's arguments (argv[0] is the program name) for Run. Without it Run reads
// them from /proc/self/cmdline.
void SetProcessArguments(int argc, const char* const* argv);
// The process's arguments after the program name.
std::vector<std::string> ProcessArguments();

}  // namespace quorin::cmd
