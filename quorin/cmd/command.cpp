/*
 * Implements a tree in which a parent owns its sub-commands and Run walks down one argument at a
 * time until no name matches. The command reached there parses the rest as flags, then picks its
 * action, the default command of the Cli or the help page, in that order. Values of flags go
 * straight into the variables bound to them, which is how an action, called without arguments,
 * sees them.
 */
#include "quorin/cmd/command.h"

#include "quorin/cmd/cli.h"

namespace quorin::cmd {

// The path is built from the Name member, because the parameter has been moved from by then. This
// relies on Name being declared before CommandPath. Parent "app" and name "build" give "app
// build".
Command::Command(std::string name, std::string description, Cli* app,
                 const std::string& parent_path)
    : Name(std::move(name)),
      CommandPath(parent_path.empty() ? Name : parent_path + " " + Name),
      Shortdescription(std::move(description)),
      App(app),
      Flags(CommandPath),
      log_(NewLogger()) {
  // Registering reads the current value of the variable as the default, so the flag member must
  // already hold its false initialiser.
  BoolFlag("help", "Get help on the '" + CommandPath + "' command.", &help_flag_);
}

std::unique_ptr<Command> NewCommand(const std::string& name, const std::string& description,
                                    Cli* app, const std::string& parent_path) {
  return std::make_unique<Command>(name, description, app, parent_path);
}

Command* Command::Action(cmd::Action callback) {
  ActionCallback = std::move(callback);
  return this;
}

Command* Command::BoolFlag(const std::string& name, const std::string& description,
                           bool* variable) {
  Flags.BoolVar(variable, name, description);
  ++flag_count_;
  return this;
}

Command* Command::StringFlag(const std::string& name, const std::string& description,
                             std::string* variable) {
  Flags.StringVar(variable, name, description);
  ++flag_count_;
  return this;
}

Command* Command::AddCommand(const std::string& name, const std::string& description) {
  auto command = NewCommand(name, description, App, CommandPath);
  // The map keeps plain pointers to commands owned by the vector; they stay valid when the vector
  // grows because the commands live on the heap.
  Command* raw = command.get();
  SubCommands.push_back(std::move(command));
  SubCommandsMap[name] = raw;
  if (name.size() > longest_subcommand_) longest_subcommand_ = name.size();
  return raw;
}

bool Command::isDefaultCommand() const { return App && App->defaultCommand() == this; }

Error Command::parseFlags(const std::vector<std::string>& args) {
  Error err = Flags.Parse(args);
  if (err) {
    log_->Print("Error: %s\n\n", err.message().c_str());
    PrintHelp();
  }
  return err;
}

Error Command::Run(const std::vector<std::string>& args) {
  if (!args.empty()) {
    // Only the first argument is compared with the names, so a flag placed before a sub-command's
    // name keeps that sub-command from being found.
    if (const auto sub = SubCommandsMap.find(args.front()); sub != SubCommandsMap.end()) {
      return sub->second->Run(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    if (Error err = parseFlags(args)) return err;
    if (help_flag_) {
      PrintHelp();
      return {};
    }
  }
  if (ActionCallback) return ActionCallback();
  // Comparing with this command stops a default command without an action from calling itself
  // endlessly; it prints its help instead.
  if (Command* fallback = App ? App->defaultCommand() : nullptr;
      fallback && fallback != this && args.empty()) {
    return fallback->Run({});
  }
  PrintHelp();
  return {};
}

void Command::PrintHelp() const {
  log_->PrintBanner();
  // The two are equal only for a command without a parent path, so the root prints no title line.
  if (CommandPath != Name) {
    if (Shortdescription.empty()) {
      log_->Yellow("%s", CommandPath.c_str());
    } else {
      log_->Yellow("%s - %s", CommandPath.c_str(), Shortdescription.c_str());
    }
  }
  if (!Longdescription.empty()) log_->Print("\n%s\n\n", Longdescription.c_str());
  if (!SubCommands.empty()) {
    log_->White("Available commands:");
    log_->Print("\n");
    for (const auto& sub : SubCommands) {
      if (sub->isHidden()) continue;
      // The subtraction is unsigned and relies on AddCommand keeping the longest name up to date.
      // With a longest name of 8, a name of 3 gets 8 spaces.
      const std::string padding(longest_subcommand_ - sub->Name.size() + 3, ' ');
      log_->Print("   %s%s%s %s\n", sub->Name.c_str(), padding.c_str(),
                  sub->Shortdescription.c_str(), sub->isDefaultCommand() ? "[default]" : "");
    }
    log_->Print("\n");
  }
  if (flag_count_ > 0) {
    log_->White("Flags:");
    log_->Print("\n%s", Flags.Defaults().c_str());
  }
  log_->Print("\n");
}

}  // namespace quorin::cmd
