#pragma once
// internalMethods: the framework's own page functions, ".quorin.<Group>.<Command>", which open
// addresses and files with the desktop's default application.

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

 private:
  std::shared_ptr<logger::CustomLogger> log_;
};

}  // namespace quorin::binding
