#pragma once
// Log: hands backend code loggers of its own. Stateless; any thread.

#include <memory>
#include <string_view>

#include "quorin/lib/logger/custom.h"

namespace quorin::runtime {

class Log {
 public:
  // A logger whose lines carry the prefix "[" + prefix + "] ".
  std::shared_ptr<logger::CustomLogger> New(std::string_view prefix) const;
};

}  // namespace quorin::runtime
