#pragma once
// What several fakes were asked to do, in one order. Any thread.

#include <mutex>
#include <string>
#include <vector>

namespace quorin::testing {

class Journal {
 public:
  void Add(std::string entry) {
    std::lock_guard lock(mu_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> Entries() const {
    std::lock_guard lock(mu_);
    return entries_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> entries_;
};

}  // namespace quorin::testing
