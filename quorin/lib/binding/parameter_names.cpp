/*
 * Attaches parameter names to descriptors that already exist, parsing texts such as "Move(from,
 * to)" for methods and taking a ready list for functions. The names are stored as given, without a
 * check of their spelling or number.
 */
#include "quorin/lib/binding/parameter_names.h"

namespace quorin::binding::detail {
namespace {

// Strips spaces only; tabs and line breaks stay. A text of nothing but spaces becomes empty.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

void NameMethodParameters(std::vector<CallableDescriptor>& methods,
                          const std::vector<std::string_view>& entries) {
  for (std::string_view entry : entries) {
    const std::size_t open = entry.find('(');
    const std::size_t close = entry.rfind(')');
    // An entry without a well-ordered pair of parentheses is skipped and the others still apply.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) continue;
    const std::string_view method = Trim(entry.substr(0, open));
    std::vector<std::string> names;
    std::string_view list = entry.substr(open + 1, close - open - 1);
    // For "from, to" the rounds yield "from", then "to". An empty place between commas is kept as
    // an empty name, so later names hold their positions, while a trailing comma adds nothing.
    while (!Trim(list).empty()) {
      const std::size_t comma = list.find(',');
      names.emplace_back(Trim(list.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    for (CallableDescriptor& descriptor : methods) {
      if (descriptor.name == method) descriptor.parameter_names = names;
    }
  }
}

std::shared_ptr<const Bindable> NameFunctionParameters(std::shared_ptr<const Bindable> function,
                                                       std::vector<std::string> names) {
  if (function == nullptr || !function->function) return function;  // absent: Start refuses it
  // The given Bindable is const and may be shared, so the names go on a new one.
  auto named = std::make_shared<Bindable>(*function);
  named->function->parameter_names = std::move(names);
  return named;
}

}  // namespace quorin::binding::detail
