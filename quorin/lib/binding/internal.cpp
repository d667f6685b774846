#include "quorin/lib/binding/internal.h"

#include <string_view>
#include <vector>

#include "quorin/lib/core/json.h"
#include "quorin/lib/core/opener.h"

namespace quorin::binding {
namespace {

std::vector<std::string> SplitDots(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t dot; (dot = text.find('.', start)) != std::string::npos; start = dot + 1) {
    parts.push_back(text.substr(start, dot - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The page sends the one text argument as a JSON text, which is decoded: an address or a path may
// hold quotes, backslashes and any other character. Data that is not one JSON text has only a
// leading and a trailing quote removed, if there are any.
std::string Target(std::string_view data) {
  if (auto decoded = json::ReadAll(data); decoded && decoded->is_string()) {
    return std::move(decoded->as_string());
  }
  if (!data.empty() && data.front() == '"') data.remove_prefix(1);
  if (!data.empty() && data.back() == '"') data.remove_suffix(1);
  return std::string(data);
}

}  // namespace

InternalMethods::InternalMethods() : log_(logger::NewCustomLogger("InternalCall")) {}

void InternalMethods::addGroup(std::string name, InternalGroup group) {
  groups_[std::move(name)] = std::move(group);
}

interfaces::CallResult InternalMethods::processCall(const messages::CallData& call) const {
  const std::string& name = call.BindingName;
  if (name.starts_with(".quorin.")) {
    const std::vector<std::string> parts = SplitDots(name);
    if (parts.size() == 4) {
      const std::string& group = parts[2];
      if (group == "Browser") return processBrowserCommand(parts[3], call.Data);
      if (auto found = groups_.find(group); found != groups_.end()) {
        return found->second(parts[3], call.Data);
      }
      return {std::nullopt, Errorf("Unknown internal command group '%s'", group.c_str())};
    }
  }
  return {std::nullopt, Errorf("Invalid call signature '%s'", name.c_str())};
}

interfaces::CallResult InternalMethods::processBrowserCommand(const std::string& command,
                                                              const std::string& data) const {
  if (command == "OpenURL") {
    const std::string target = Target(data);
    log_->Debugf("Calling Browser.OpenURL with '%s'", target.c_str());
    return {std::nullopt, OpenURL(target)};
  }
  if (command == "OpenFile") {
    const std::string target = Target(data);
    log_->Debugf("Calling Browser.OpenFile with '%s'", target.c_str());
    return {std::nullopt, OpenFile(target)};
  }
  return {std::nullopt, Errorf("Unknown Browser command '%s'", command.c_str())};
}

}  // namespace quorin::binding
