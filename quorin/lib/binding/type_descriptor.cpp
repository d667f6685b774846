/*
 * Builds the descriptors that give C++ types their names and kinds at run time. TemplateArgumentOf
 * cuts a type's name out of a function signature text, ParseQualifiedName shortens a qualified
 * name to package and name, and the builders put these together into a TypeDescriptor. Composite
 * types derive their name from their parts and keep pointers to them.
 */
#include "quorin/lib/binding/type_descriptor.h"

namespace quorin::binding {
namespace {

// Splits at "::" outside template arguments and parentheses.
std::vector<std::string_view> SplitScopes(std::string_view name) {
  std::vector<std::string_view> parts;
  // Counts open brackets, so "app::List<std::string>::Node" gives "app", "List<std::string>" and
  // "Node", not a cut inside the argument.
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '<' || c == '(' || c == '{' || c == '[') ++depth;
    if (c == '>' || c == ')' || c == '}' || c == ']') --depth;
    if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      parts.push_back(name.substr(start, i - start));
      start = i + 2;
      // Steps over the second colon, which would otherwise be examined again.
      ++i;
    }
  }
  // The rest is added even when empty, so the result has at least one part.
  parts.push_back(name.substr(start));
  return parts;
}

// Compilers spell it differently: GCC writes the first form, Clang the second.
bool IsAnonymousNamespace(std::string_view part) {
  return part == "{anonymous}" || part == "(anonymous namespace)";
}

std::string JoinNames(const std::vector<const TypeDescriptor*>& types) {
  std::string out;
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i > 0) out += ", ";
    out += types[i]->full_name;
  }
  return out;
}

}  // namespace

TypeDescriptor BasicType(Kind kind, std::string_view name, std::size_t size) {
  TypeDescriptor t;
  t.kind = kind;
  t.full_name = std::string(name);
  t.own_name = std::string(name);
  t.size = size;
  return t;
}

// own_name stays empty and has_methods false, which tells this type from ErrorType, of the same
// kind.
TypeDescriptor AnyType() {
  TypeDescriptor t;
  t.kind = Kind::Interface;
  t.full_name = "interface {}";
  return t;
}

TypeDescriptor ErrorType() {
  TypeDescriptor t;
  t.kind = Kind::Interface;
  t.full_name = "error";
  t.own_name = "error";
  t.has_methods = true;
  return t;
}

TypeDescriptor SliceOf(const TypeDescriptor& elem) {
  TypeDescriptor t;
  t.kind = Kind::Slice;
  t.full_name = "[]" + elem.full_name;
  // Stores the address, not a copy, so the element descriptor must outlive this one. The same
  // holds for the other builders that set elem or key.
  t.elem = &elem;
  return t;
}

TypeDescriptor ArrayOf(const TypeDescriptor& elem, std::size_t length) {
  TypeDescriptor t;
  t.kind = Kind::Array;
  // The length is kept only in this text, for example "[4]int"; size stays 0.
  t.full_name = "[" + std::to_string(length) + "]" + elem.full_name;
  t.elem = &elem;
  return t;
}

TypeDescriptor PointerTo(const TypeDescriptor& elem) {
  TypeDescriptor t;
  t.kind = Kind::Ptr;
  t.full_name = "*" + elem.full_name;
  t.elem = &elem;
  return t;
}

TypeDescriptor MapOf(const TypeDescriptor& key, const TypeDescriptor& value) {
  TypeDescriptor t;
  t.kind = Kind::Map;
  t.full_name = "map[" + key.full_name + "]" + value.full_name;
  t.key = &key;
  t.elem = &value;
  return t;
}

TypeDescriptor FuncOf(const std::vector<const TypeDescriptor*>& params,
                      const std::vector<const TypeDescriptor*>& results) {
  TypeDescriptor t;
  t.kind = Kind::Func;
  // Two parameters and two results read "func(int, string) (int, error)"; a single result has no
  // parentheses and none adds nothing.
  t.full_name = "func(" + JoinNames(params) + ")";
  if (results.size() == 1) t.full_name += " " + results[0]->full_name;
  if (results.size() > 1) t.full_name += " (" + JoinNames(results) + ")";
  return t;
}

TypeDescriptor RecordType(std::string_view qualified_name) {
  const QualifiedName name = ParseQualifiedName(qualified_name);
  TypeDescriptor t;
  t.kind = Kind::Struct;
  t.full_name = name.full;
  t.own_name = name.own;
  return t;
}

TypeDescriptor NamedType(std::string_view qualified_name, const TypeDescriptor& structure) {
  const QualifiedName name = ParseQualifiedName(qualified_name);
  // Starts from a full copy so that kind, size, elem and key carry over, then replaces both names.
  TypeDescriptor t = structure;
  t.full_name = name.full;
  t.own_name = name.own;
  return t;
}

QualifiedName ParseQualifiedName(std::string_view qualified_name) {
  std::vector<std::string_view> scopes;
  for (std::string_view part : SplitScopes(qualified_name)) {
    // Dropping these parts lets a::(anonymous namespace)::B become a.B. A leading "::" gives an
    // empty part, which is dropped too.
    if (!part.empty() && !IsAnonymousNamespace(part)) scopes.push_back(part);
  }
  // Reached for an empty name or one made of anonymous namespaces alone; scopes.back() below needs
  // at least one part.
  if (scopes.empty()) return {"main.", ""};
  const std::string own(scopes.back());
  // Only the nearest enclosing scope is kept, so types from x::store and y::store share the
  // package store.
  const std::string package = scopes.size() == 1 ? "main" : std::string(scopes[scopes.size() - 2]);
  return {package + "." + own, own};
}

// Reads from the first " = " up to a ';' or ']' outside nested brackets. In "[with T = int [3]; U
// = char]" the inner ']' closes the array's own bracket, and the ';' ends the result "int [3]".
// Without " = " the result is empty. It is a view into the given text, which must outlive it.
std::string_view TemplateArgumentOf(std::string_view pretty_function) {
  const std::size_t eq = pretty_function.find(" = ");
  if (eq == std::string_view::npos) return {};
  std::string_view rest = pretty_function.substr(eq + 3);
  int depth = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '<' || c == '(' || c == '{' || c == '[') ++depth;
    if (c == '>' || c == ')' || c == '}') --depth;
    if (c == ']') {
      // At depth 0 this bracket closes the signature's parameter list, not one opened within the
      // type.
      if (depth == 0) return rest.substr(0, i);
      --depth;
    }
    if (c == ';' && depth == 0) return rest.substr(0, i);
  }
  return rest;
}

}  // namespace quorin::binding
