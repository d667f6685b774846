#pragma once
// Typed declarations: a TypeScript file that says what every bound function and method takes and
// returns, for type-checking a page against its backend. Separate from the declarations file of
// typescript.h, whose text stays as it is.
//
// The file declares, inside `declare global`:
//   - namespace `backend`: one interface per record listed with QUORIN_FIELDS that appears in a
//     signature, by its own name (records of package "main") or under a namespace named after
//     its package (`backend.store.Item`);
//   - `quorin.Backend`: the tree under window.backend, as the page runtime builds it from the
//     full names (the first segment dropped), each callable with the members every bound
//     function carries (`quorin.BoundFunction`: setTimeout, getTimeout);
//   - `Window.backend: quorin.Backend`;
//   - with declared events and stores (declared_names.h): `quorin.EventPayloads`, each event's
//     data as a tuple, and `quorin.StoreValues`, each store's value type, which quorin.d.ts
//     reads to type `Events` and `Store.New` for those names.
//
// Types, as the page sends and receives them:
//   bool: boolean; numbers and enumerations: number; std::string: string; quorin::Value: any;
//   std::vector<T> and std::array<T, N>: T[]; std::map<K, V>: Record<string, V>;
//   byte lists: string (base64 in results; as a parameter, the text's bytes);
//   std::u32string: number[] in results, string as a parameter; T*: T | null;
//   quorin::Error as a value: string | null; records with fields: their interface;
//   anything else (functions, complex numbers, records without fields): unknown.
// Results: the last error is dropped; nothing left (void, or an error alone) is Promise<void>.
// Parameters are named arg0, arg1, ... (a C++ signature does not carry its parameters' names)
// unless the binding names them (parameter_names.h).
// QuorinInit and QuorinShutdown are not callable from the page and are not declared.
//
// Decisions where the issue leaves room: a name segment that is not a plain identifier is
// written quoted; entries are in byte order of their names, so the text depends only on what
// is bound.

#include <string>
#include <vector>

#include "quorin/lib/binding/declared_names.h"
#include "quorin/lib/binding/type_descriptor.h"

namespace quorin::binding {

// One callable the page can reach: its full name ("main.basic", "main.Notes.Add") and signature.
struct DeclaredCallable {
  std::string fullName;
  std::vector<const TypeDescriptor*> inputs;
  std::vector<const TypeDescriptor*> results;
  // Parameter names given with the binding (parameter_names.h); argN where missing or unusable.
  std::vector<std::string> parameterNames = {};
};

// `names`: declared events and stores, each name once (the registry checks).
std::string TypedDeclarations(const std::vector<DeclaredCallable>& callables,
                              const std::vector<DeclaredName>& names = {});

}  // namespace quorin::binding
