/*
 * Makes a new logger for a prefix through the logger library.
 */
#include "quorin/runtime/log.h"

namespace quorin::runtime {

std::shared_ptr<logger::CustomLogger> Log::New(std::string_view prefix) const {
  return logger::NewCustomLogger(prefix);
}

}  // namespace quorin::runtime
