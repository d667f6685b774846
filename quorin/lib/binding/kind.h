#pragma once
// Kinds: the structural classes of bound parameter and result types, numbered as the page-facing
// messages name them.

#include <string>

namespace quorin::binding {

enum class Kind {
  Invalid = 0,
  Bool,
  Int,
  Int8,
  Int16,
  Int32,
  Int64,
  Uint,
  Uint8,
  Uint16,
  Uint32,
  Uint64,
  Uintptr,
  Float32,
  Float64,
  Complex64,
  Complex128,
  Array,
  Chan,
  Func,
  Interface,
  Map,
  Ptr,
  Slice,
  String,
  Struct,
  UnsafePointer,
};

// "int", "ptr", ...; a number outside the table gives "kind" + its decimal number.
std::string KindName(Kind kind);

bool IsSignedInteger(Kind kind);
bool IsUnsignedInteger(Kind kind);
bool IsInteger(Kind kind);
bool IsFloat(Kind kind);

}  // namespace quorin::binding
