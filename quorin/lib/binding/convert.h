#pragma once
// Converting one decoded JSON value to a parameter's type: the rules that follow only the
// value's decoded type and the parameter's kind and structure.

#include <expected>
#include <string>

#include "quorin/lib/binding/type_descriptor.h"
#include "quorin/lib/core/value.h"

namespace quorin::binding {

// Converts a present (non-null) decoded value for a parameter of `type`. The result is shaped
// for FromValue: integers as Int or Uint (the number truncated toward zero), floats as Double
// (rounded to single precision for float32), texts given for a byte or code-point list as a list
// of numbers, lists, maps and any values unchanged. On failure returns the reason:
// "value of type string cannot be converted to type int". A number outside an integer or float32
// parameter's range, or negative for an unsigned one, fails with "value 300 overflows type uint8"
// rather than wrapping around. A value passed on unchanged moves.
std::expected<Value, std::string> ConvertArgument(const TypeDescriptor& type, Value decoded);

// True for the kinds whose empty value is absent ("chan", "func", "interface", "map", "ptr",
// "slice"): a method parameter of such a kind accepts null.
bool AcceptsNull(Kind kind);

}  // namespace quorin::binding
