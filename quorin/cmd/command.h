#pragma once
// Command: one command of the debug command line, with its flags (every command has "help"),
// an optional action and sub-commands.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "quorin/cmd/flags.h"
#include "quorin/cmd/log.h"
#include "quorin/lib/core/error.h"

namespace quorin::cmd {

class Cli;

// What a command does.
using Action = std::function<Error()>;

class Command {
 public:
  // Commands hold pointers to their own members (the help flag) and are never copied or moved.
  Command(std::string name, std::string description, Cli* app, const std::string& parent_path);
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  Command* Action(cmd::Action callback);
  // Define a flag whose default is the variable's current value; the variable must outlive the
  // command. Return this command so calls can be chained.
  Command* BoolFlag(const std::string& name, const std::string& description, bool* variable);
  Command* StringFlag(const std::string& name, const std::string& description,
                      std::string* variable);
  // Adds a sub-command, run when its name is the first argument.
  Command* AddCommand(const std::string& name, const std::string& description);

  // Runs a sub-command, or parses the flags and runs the action, or prints the help page.
  Error Run(const std::vector<std::string>& args);
  void PrintHelp() const;

  // On a parse error prints "Error: <message>", an empty line and the help page, and returns it.
  Error parseFlags(const std::vector<std::string>& args);
  bool isHidden() const { return hidden_; }
  bool isDefaultCommand() const;

  std::string Name;
  std::string CommandPath;  // the names from the root down, separated by spaces
  std::string Shortdescription;
  std::string Longdescription;
  std::string AppVersion;  // recorded, not printed
  std::vector<std::unique_ptr<Command>> SubCommands;
  std::unordered_map<std::string, Command*> SubCommandsMap;
  cmd::Action ActionCallback;
  Cli* App;
  FlagSet Flags;

 private:
  std::size_t longest_subcommand_ = 0;
  int flag_count_ = 0;
  std::unique_ptr<Logger> log_;
  bool help_flag_ = false;
  bool hidden_ = false;
};

std::unique_ptr<Command> NewCommand(const std::string& name, const std::string& description,
                                    Cli* app, const std::string& parent_path);

}  // namespace quorin::cmd
