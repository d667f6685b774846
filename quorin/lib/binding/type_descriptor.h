#pragma once
// TypeDescriptor: what the registry knows about one parameter or result type at run time. The
// templates in type_of.h build one per C++ type; the rules that read them are ordinary code and
// can be exercised with hand-built descriptors.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/lib/binding/kind.h"

namespace quorin::binding {

struct TypeDescriptor;

// One field of a record listed with QUORIN_FIELDS, as the page receives it.
struct FieldDescriptor {
  std::string name;
  const TypeDescriptor* type = nullptr;
};

struct TypeDescriptor {
  // The kind of the type's structure (a named type counts by what it is made of).
  Kind kind = Kind::Invalid;
  // "int", "runtime.Runtime", "*runtime.Runtime", "[]string", "map[string]interface {}".
  std::string full_name;
  // The name without package for named and built-in types ("Runtime", "error"); empty for
  // lists, arrays, maps, references and functions.
  std::string own_name;
  // Width in bytes of numbers (an integer parameter's range depends on it).
  std::size_t size = 0;
  // Element of a list, array or reference; value of a map.
  const TypeDescriptor* elem = nullptr;
  // Key of a map.
  const TypeDescriptor* key = nullptr;
  // For interfaces: false for the any-value type, true for `error`.
  bool has_methods = false;
  // For records listed with QUORIN_FIELDS: their fields in order. Computed when asked, not when
  // the descriptor is built, so that a record may hold a list of itself.
  std::vector<FieldDescriptor> (*fields)() = nullptr;
};

// Builders used by the templates; each returns a complete descriptor.
TypeDescriptor BasicType(Kind kind, std::string_view name, std::size_t size);
TypeDescriptor AnyType();
TypeDescriptor ErrorType();
TypeDescriptor SliceOf(const TypeDescriptor& elem);
TypeDescriptor ArrayOf(const TypeDescriptor& elem, std::size_t length);
TypeDescriptor PointerTo(const TypeDescriptor& elem);
TypeDescriptor MapOf(const TypeDescriptor& key, const TypeDescriptor& value);
TypeDescriptor FuncOf(const std::vector<const TypeDescriptor*>& params,
                      const std::vector<const TypeDescriptor*>& results);
// A record (kind "struct") named by its C++ qualified name ("app::Counter").
TypeDescriptor RecordType(std::string_view qualified_name);
// A named type with the structure of `structure`: kind, element, key and size come from the
// structure, the names from the C++ qualified name.
TypeDescriptor NamedType(std::string_view qualified_name, const TypeDescriptor& structure);

struct QualifiedName {
  std::string full;  // "runtime.Runtime", "main.basic"
  std::string own;   // "Runtime", "basic"
};

// Turns a C++ qualified name into package and name: the last namespace segment is the package,
// the global namespace is "main", anonymous namespaces do not count. "quorin::runtime::Runtime"
// gives runtime.Runtime, "basic" gives main.basic.
QualifiedName ParseQualifiedName(std::string_view qualified_name);

// The template argument named in a compiler's function signature text
// ("... [with T = app::Counter; ...]" gives "app::Counter").
std::string_view TemplateArgumentOf(std::string_view pretty_function);

}  // namespace quorin::binding
