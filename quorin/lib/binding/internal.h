#pragma once
// internalMethods: the framework's own page functions, ".quorin.<Group>.<Command>", which open
// addresses and files with the desktop's default application.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/logger/custom.h"
#include "quorin/lib/messages/messages.h"

namespace quorin::binding {

class InternalMethods {
 public:
  InternalMethods();

  // For binding names with three dots. Never yields a result; the outcome is the error alone.
  // Blocks the calling task until the opener has exited.
  interfaces::CallResult processCall(const messages::CallData& call) const;

  interfaces::CallResult processBrowserCommand(const std::string& command,
                                               const std::string& data) const;

  // A further group of page functions, ".quorin.<name>.<command>", served by `group` with the
  // command and the call's data text (runtime services the page reaches). Main thread, before
  // the page can call; the table is only read afterwards.
  using Group =
      std::function<interfaces::CallResult(const std::string& command, const std::string& data)>;
  void AddGroup(std::string name, Group group);

 private:
  std::shared_ptr<logger::CustomLogger> log_;
  std::map<std::string, Group, std::less<>> groups_;
};

}  // namespace quorin::binding
