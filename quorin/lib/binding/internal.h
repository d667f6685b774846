#pragma once
// internalMethods: the framework's own page functions, ".quorin.<Group>.<Command>": the group
// Browser, which opens addresses and files with the desktop's default application, and the groups
// the application adds for its runtime services.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/logger/custom.h"
#include "quorin/lib/messages/messages.h"

namespace quorin::binding {

// Serves the commands of one group: the command's name and the call's data text (the JSON text
// of the page's argument, empty without one).
using InternalGroup =
    std::function<interfaces::CallResult(const std::string& command, const std::string& data)>;

class InternalMethods {
 public:
  InternalMethods();

  // Before the page can call: adds (or replaces) a group other than Browser.
  void addGroup(std::string name, InternalGroup group);

  // For binding names with three dots. Never yields a result; the outcome is the error alone.
  // Blocks the calling task until the opener has exited.
  interfaces::CallResult processCall(const messages::CallData& call) const;

  interfaces::CallResult processBrowserCommand(const std::string& command,
                                               const std::string& data) const;

 private:
  std::shared_ptr<logger::CustomLogger> log_;
  std::map<std::string, InternalGroup, std::less<>> groups_;
};

}  // namespace quorin::binding
