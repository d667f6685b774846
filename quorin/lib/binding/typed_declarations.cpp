#include "quorin/lib/binding/typed_declarations.h"

#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "quorin/lib/core/json.h"

namespace quorin::binding {
namespace {

// Which way a value travels: parameters are what the page sends, results what it receives.
enum class Side { Parameter, Result };

bool IsIdentifier(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// A property name as TypeScript reads it.
std::string PropertyName(const std::string& name) {
  return IsIdentifier(name) ? name : json::Quote(name);
}

// A type name: characters an identifier cannot hold ("Pair<int>") become "_".
std::string TypeName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' ||
                      (i > 0 && c >= '0' && c <= '9');
    out += keep ? c : '_';
  }
  return out.empty() ? "_" : out;
}

bool IsError(const TypeDescriptor& type) {
  return type.kind == Kind::Interface && type.has_methods;
}

struct Record {
  std::string package;                                      // "main" for the global namespace
  std::string name;                                         // as declared
  std::vector<std::pair<std::string, std::string>> fields;  // name, type
};

class Writer {
 public:
  std::string Type(const TypeDescriptor& type, Side side) {
    switch (type.kind) {
      case Kind::Bool: return "boolean";
      case Kind::String: return "string";
      case Kind::Interface: return IsError(type) ? "string | null" : "any";
      case Kind::Slice:
        if (type.elem != nullptr && type.elem->full_name == "uint8") return "string";
        if (type.elem != nullptr && type.elem->full_name == "int32" && side == Side::Parameter) {
          return "string";
        }
        [[fallthrough]];
      case Kind::Array: return ListOf(type.elem, side);
      case Kind::Map:
        return "Record<string, " + (type.elem ? Type(*type.elem, side) : "unknown") + ">";
      case Kind::Ptr: return type.elem ? Type(*type.elem, side) + " | null" : "unknown";
      case Kind::Struct: return type.fields ? RecordName(type) : "unknown";
      default:
        if (IsInteger(type.kind) || IsFloat(type.kind)) return "number";
        return "unknown";  // functions, complex numbers, channels, raw pointers
    }
  }

  // The records met so far, by package and name.
  const std::map<std::string, std::map<std::string, Record>>& records() const { return records_; }

 private:
  std::string ListOf(const TypeDescriptor* elem, Side side) {
    if (elem == nullptr) return "unknown[]";
    const std::string inner = Type(*elem, side);
    if (inner.find(' ') != std::string::npos) return "(" + inner + ")[]";
    return inner + "[]";
  }

  std::string RecordName(const TypeDescriptor& type) {
    const std::size_t dot = type.full_name.find('.');
    const std::string package = type.full_name.substr(0, dot);
    const std::string name = TypeName(type.own_name);
    const std::string reference =
        "backend." + (package == "main" ? "" : TypeName(package) + ".") + name;
    auto& byName = records_[package];
    if (byName.contains(name)) return reference;
    // Entered before its fields, so that a record that holds itself ends here.
    byName.emplace(name, Record{package, name, {}});
    std::vector<std::pair<std::string, std::string>> fields;
    for (const FieldDescriptor& field : type.fields()) {
      fields.emplace_back(field.name, field.type ? Type(*field.type, Side::Result) : "unknown");
    }
    records_[package][name].fields = std::move(fields);
    return reference;
  }

  std::map<std::string, std::map<std::string, Record>> records_;
};

// The tree under window.backend.
struct Node {
  const DeclaredCallable* callable = nullptr;
  std::map<std::string, Node> children;
};

std::string Indent(int depth) { return std::string(static_cast<std::size_t>(depth) * 2, ' '); }

// Words a parameter cannot be named in strict code.
bool IsReserved(std::string_view name) {
  static const std::set<std::string_view> kReserved = {
      "arguments", "await",      "break",   "case",    "catch",      "class",     "const",
      "continue",  "debugger",   "default", "delete",  "do",         "else",      "enum",
      "eval",      "export",     "extends", "false",   "finally",    "for",       "function",
      "if",        "implements", "import",  "in",      "instanceof", "interface", "let",
      "new",       "null",       "package", "private", "protected",  "public",    "return",
      "static",    "super",      "switch",  "this",    "throw",      "true",      "try",
      "typeof",    "var",        "void",    "while",   "with",       "yield"};
  return kReserved.contains(name);
}

// The given names where they are usable, argN elsewhere.
std::vector<std::string> ParameterNames(const DeclaredCallable& callable) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < callable.inputs.size(); ++i) {
    std::string name;
    if (i < callable.parameterNames.size()) name = callable.parameterNames[i];
    if (!IsIdentifier(name) || IsReserved(name) || taken.contains(name)) name.clear();
    names.push_back(name);
    if (!name.empty()) taken.insert(name);
  }
  // A fallback name may not repeat a given one ("arg1" given for the first parameter).
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names[i].empty()) continue;
    std::string name = "arg" + std::to_string(i);
    while (taken.contains(name)) name = "_" + name;
    names[i] = name;
    taken.insert(name);
  }
  return names;
}

std::string Signature(const DeclaredCallable& callable, Writer& writer) {
  std::string out = "(";
  const std::vector<std::string> names = ParameterNames(callable);
  for (std::size_t i = 0; i < callable.inputs.size(); ++i) {
    if (i > 0) out += ", ";
    out += names[i] + ": " + writer.Type(*callable.inputs[i], Side::Parameter);
  }
  std::vector<const TypeDescriptor*> results = callable.results;
  if (!results.empty() && IsError(*results.back())) results.pop_back();
  out += ") => Promise<" + (results.empty() ? "void" : writer.Type(*results[0], Side::Result));
  return out + ">";
}

void WriteNode(const Node& node, int depth, Writer& writer, std::string& out) {
  for (const auto& [name, child] : node.children) {
    out += Indent(depth) + PropertyName(name) + ": ";
    if (child.children.empty()) {
      out += "(" + Signature(*child.callable, writer) + ") & quorin.BoundFunction;\n";
      continue;
    }
    out += "{\n";
    // Bound both as a function and as the parent of others: the page has a function there
    // that carries the others.
    if (child.callable != nullptr) {
      std::string call = Signature(*child.callable, writer);
      call.replace(call.find(") => "), 5, "): ");
      out += Indent(depth + 1) + call + ";\n";
    }
    WriteNode(child, depth + 1, writer, out);
    out += Indent(depth) + "};\n";
  }
}

// The declared names of one kind, as the members of an interface in name order.
std::string DeclaredMembers(const std::vector<DeclaredName>& names, DeclaredName::What what,
                            Writer& writer) {
  std::map<std::string, std::string> members;
  for (const DeclaredName& declared : names) {
    if (declared.what != what) continue;
    std::string type;
    if (what == DeclaredName::What::Store) {
      type = declared.types.empty() ? "unknown" : writer.Type(*declared.types[0], Side::Result);
    } else {
      // Named like parameters: a tuple is labelled in full or not at all.
      const DeclaredCallable asCallable{declared.name, declared.types, {}, declared.valueNames};
      const std::vector<std::string> labels = ParameterNames(asCallable);
      type = "[";
      for (std::size_t i = 0; i < declared.types.size(); ++i) {
        if (i > 0) type += ", ";
        type += labels[i] + ": " + writer.Type(*declared.types[i], Side::Result);
      }
      type += "]";
    }
    members[declared.name] = type;
  }
  std::string out;
  for (const auto& [name, type] : members) {
    out += Indent(3) + PropertyName(name) + ": " + type + ";\n";
  }
  return out;
}

}  // namespace

std::string TypedDeclarations(const std::vector<DeclaredCallable>& callables,
                              const std::vector<DeclaredName>& names) {
  Node root;
  for (const DeclaredCallable& callable : callables) {
    // The page drops the first segment (the package) and walks the rest.
    std::vector<std::string> path;
    std::size_t start = 0;
    while (true) {
      const std::size_t dot = callable.fullName.find('.', start);
      path.push_back(callable.fullName.substr(start, dot - start));
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    if (path.size() < 2) continue;
    Node* node = &root;
    for (std::size_t i = 1; i < path.size(); ++i) node = &node->children[path[i]];
    node->callable = &callable;
  }

  Writer writer;
  std::string tree;
  WriteNode(root, 3, writer, tree);
  // Written before the records, so that records used only by events and stores are declared.
  const std::string events = DeclaredMembers(names, DeclaredName::What::Event, writer);
  const std::string stores = DeclaredMembers(names, DeclaredName::What::Store, writer);
  std::string typedNames;
  if (!events.empty()) {
    typedNames +=
        "    // Declared with quorin::binding::Event: each event's data values.\n"
        "    interface EventPayloads {\n" +
        events + "    }\n";
  }
  if (!stores.empty()) {
    typedNames +=
        "    // Declared with quorin::binding::Store: each store's value.\n"
        "    interface StoreValues {\n" +
        stores + "    }\n";
  }

  std::string out =
      "// Generated by quorin from the bound C++ signatures; do not edit.\n"
      "// Unnamed parameters are arg0, arg1, ...: C++ signatures carry no parameter names.\n"
      "\n"
      "declare global {\n";
  if (!writer.records().empty()) {
    out += "  namespace backend {\n";
    for (const auto& [package, records] : writer.records()) {
      int depth = 2;
      if (package != "main") out += Indent(depth++) + "namespace " + TypeName(package) + " {\n";
      for (const auto& [name, record] : records) {
        out += Indent(depth) + "interface " + name + " {\n";
        for (const auto& [field, type] : record.fields) {
          out += Indent(depth + 1) + PropertyName(field) + ": " + type + ";\n";
        }
        out += Indent(depth) + "}\n";
      }
      if (package != "main") out += Indent(--depth) + "}\n";
    }
    out += "  }\n";
  }
  out +=
      "  namespace quorin {\n"
      "    // What every function under window.backend carries besides being callable.\n"
      "    interface BoundFunction {\n"
      "      setTimeout(ms: number): void;\n"
      "      getTimeout(): number;\n"
      "    }\n"
      "    interface Backend {\n" +
      tree + "    }\n" + typedNames +
      "  }\n"
      "  interface Window {\n"
      "    backend: quorin.Backend;\n"
      "  }\n"
      "}\n"
      "export {};\n";
  return out;
}

}  // namespace quorin::binding
