#include "quorin/lib/binding/kind.h"

#include <array>
#include <string_view>

namespace quorin::binding {
namespace {

constexpr std::array<std::string_view, 27> kKindNames = {
    "invalid", "bool",      "int",        "int8",   "int16",  "int32",         "int64",
    "uint",    "uint8",     "uint16",     "uint32", "uint64", "uintptr",       "float32",
    "float64", "complex64", "complex128", "array",  "chan",   "func",          "interface",
    "map",     "ptr",       "slice",      "string", "struct", "unsafe.Pointer"};

}  // namespace

std::string KindName(Kind kind) {
  const int number = static_cast<int>(kind);
  // Guards the index below: 27, one past the last entry, gives "kind27".
  if (number < 0 || number >= static_cast<int>(kKindNames.size())) {
    return "kind" + std::to_string(number);
  }
  return std::string(kKindNames[static_cast<std::size_t>(number)]);
}

// Relies on Int to Int64 being consecutive, as the next test relies on Uint to Uintptr.
bool IsSignedInteger(Kind kind) { return kind >= Kind::Int && kind <= Kind::Int64; }
bool IsUnsignedInteger(Kind kind) { return kind >= Kind::Uint && kind <= Kind::Uintptr; }
bool IsInteger(Kind kind) { return IsSignedInteger(kind) || IsUnsignedInteger(kind); }
bool IsFloat(Kind kind) { return kind == Kind::Float32 || kind == Kind::Float64; }

}  // namespace quorin::binding
