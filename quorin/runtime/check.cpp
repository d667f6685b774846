/*
 * Compares type names as plain text and words a mismatch. The two checks return their message
 * instead of acting on it, while FailCheck prints the message it is given and does not return.
 */
#include "quorin/runtime/check.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "quorin/lib/core/error.h"

namespace quorin::runtime {
namespace {

bool Fits(std::string_view store_type, std::string_view type) {
  // The exception works one way: a store of "int64" accepts "interface {}", but a store of
  // "interface {}" refuses "int64".
  return type == "interface {}" || type == store_type;
}

}  // namespace

std::string CheckSubscriberTypes(std::string_view store_type, std::string_view param_type) {
  if (Fits(store_type, param_type)) return {};
  return Sprintf("invalid type for input parameter given in callback function. Expected %s, got %s",
                 std::string(store_type).c_str(), std::string(param_type).c_str());
}

std::string CheckUpdaterTypes(std::string_view store_type, std::string_view param_type,
                              std::string_view result_type) {
  // The parameter is tested first, so when both types are wrong only the parameter is reported.
  if (!Fits(store_type, param_type)) {
    return Sprintf(
        "invalid type for input parameter given in updater function. Expected %s, got %s",
        std::string(store_type).c_str(), std::string(param_type).c_str());
  }
  if (!Fits(store_type, result_type)) {
    return Sprintf(
        "invalid type for return parameter given in updater function. Expected %s, got %s",
        std::string(store_type).c_str(), std::string(result_type).c_str());
  }
  return {};
}

void FailCheck(std::string_view message) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  // The explicit length is needed because a string_view need not end in a null character.
  std::fprintf(stderr, "%s %.*s\n", stamp, static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  // _Exit need not flush stdio buffers, so pending output could be lost without this.
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace quorin::runtime
