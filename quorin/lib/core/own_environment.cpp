/*
 * Remembers the names of the variables it adds to the process's environment, so that a
 * ChildEnvironment built later copies everything except those.
 */
#include "quorin/lib/core/own_environment.h"

#include <cstdlib>
#include <mutex>
#include <set>

extern char** environ;

namespace quorin {
namespace {

std::mutex ownLock;
std::set<std::string>& ownNames() {
  static std::set<std::string> names;
  return names;
}

}  // namespace

void SetOwnEnvironment(const std::string& name, const std::string& value) {
  std::lock_guard lock(ownLock);
  if (std::getenv(name.c_str()) != nullptr) return;
  ::setenv(name.c_str(), value.c_str(), 0);
  ownNames().insert(name);
}

ChildEnvironment::ChildEnvironment() {
  std::lock_guard lock(ownLock);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string text = *entry;
    if (ownNames().contains(text.substr(0, text.find('=')))) continue;
    entries_.push_back(std::move(text));
  }
  // Only once entries_ has stopped growing: reallocation moves the strings, and a short one may
  // hold its text inside itself, so pointers taken earlier would dangle.
  for (auto& entry : entries_) pointers_.push_back(entry.data());
  pointers_.push_back(nullptr);
}

}  // namespace quorin
