#pragma once
// Parameter names for the typed declarations (typed_declarations.h). A C++ signature does not
// carry its parameters' names, so the declarations call them arg0, arg1, ... unless they are
// given here. They change nothing else: the page passes arguments by position.
//
// Functions, with the names in order:
//
//   app.Bind(quorin::binding::Function<&add>({"a", "b"}));
//   app.Bind(quorin::binding::Function("main.scale", scale, {"factor"}));
//
// Methods, one text per method, next to QUORIN_METHODS:
//
//   QUORIN_PARAMETER_NAMES(Notes, "Add(text)", "Move(from, to)")
//
// A name that is not a plain identifier, a reserved word or a repeated name, and a parameter
// without a name, are written argN instead.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/lib/binding/bindable.h"

#define QUORIN_PARAMETER_NAMES(Type, ...)                                                   \
  [[maybe_unused]] inline std::vector<std::string_view> QuorinParameterNames(const Type*) { \
    return {__VA_ARGS__};                                                                   \
  }

namespace quorin::binding::detail {

template <typename T>
concept HasParameterNames = requires(const T* p) {
  QuorinParameterNames(p);
};

// Gives each method named in `entries` ("Add(text)", "Move(from, to)") those parameter names.
// An entry for a method that is not there is ignored.
void NameMethodParameters(std::vector<CallableDescriptor>& methods,
                          const std::vector<std::string_view>& entries);

// The bound function with `names` as its parameter names.
std::shared_ptr<const Bindable> NameFunctionParameters(std::shared_ptr<const Bindable> function,
                                                       std::vector<std::string> names);

}  // namespace quorin::binding::detail
