/*
 * Connects the process's arguments to the root command, which does the parsing and running.
 * Arguments come from the caller, else from what was recorded at start-up, else from the proc file
 * system. The recorded ones are shared by the whole process behind a mutex, while a Cli has no
 * locking of its own.
 */
#include "quorin/cmd/cli.h"

#include <fstream>
#include <iterator>
#include <mutex>

namespace quorin::cmd {
namespace {

// The flag tells a recorded but empty list from nothing recorded; only the latter falls back to
// /proc.
struct ProcessArgs {
  std::mutex lock;
  bool set = false;
  std::vector<std::string> args;
};
ProcessArgs& TheProcessArgs() {
  static ProcessArgs args;
  return args;
}

// NUL-separated, the program name first.
std::vector<std::string> ReadProcCmdline() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> parts;
  std::size_t start = 0;
  // An empty argument is kept: "app", NUL, "-v", NUL, NUL gives "app", "-v" and "". If the file
  // cannot be read, the text is empty and so is the result.
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    parts.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (!parts.empty()) parts.erase(parts.begin());
  return parts;
}

}  // namespace

// Copies the strings, so argv need not outlive the call. Calling again replaces the earlier list.
void SetProcessArguments(int argc, const char* const* argv) {
  auto& process = TheProcessArgs();
  std::lock_guard guard(process.lock);
  process.set = true;
  process.args.clear();
  for (int i = 1; i < argc; ++i) process.args.emplace_back(argv[i]);
}

std::vector<std::string> ProcessArguments() {
  auto& process = TheProcessArgs();
  std::lock_guard guard(process.lock);
  if (process.set) return process.args;
  return ReadProcCmdline();
}

// The root command gets this pointer while the Cli is still being built; that works because the
// Command constructor only stores it.
Cli::Cli(const std::string& name, const std::string& description)
    : log_(NewLogger()), root_command_(NewCommand(name, description, this, "")) {}

std::unique_ptr<Cli> NewCli(const std::string& name, const std::string& description) {
  return std::make_unique<Cli>(name, description);
}

void Cli::Version(const std::string& version) { root_command_->AppVersion = version; }

Cli* Cli::StringFlag(const std::string& name, const std::string& description,
                     std::string* variable) {
  root_command_->StringFlag(name, description, variable);
  return this;
}

Cli* Cli::BoolFlag(const std::string& name, const std::string& description, bool* variable) {
  root_command_->BoolFlag(name, description, variable);
  return this;
}

Cli* Cli::Action(cmd::Action action) {
  root_command_->Action(std::move(action));
  return this;
}

void Cli::PreRun(std::function<Error(Cli&)> step) { pre_run_command_ = std::move(step); }

Error Cli::Run(std::vector<std::string> args) {
  if (pre_run_command_) {
    if (Error err = pre_run_command_(*this)) return err;
  }
  // An explicitly passed empty list counts as none given, so it cannot be used to suppress the
  // process's arguments.
  if (args.empty()) args = ProcessArguments();
  return root_command_->Run(args);
}

}  // namespace quorin::cmd
