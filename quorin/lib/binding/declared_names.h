#pragma once
// Declared events and stores: the value types an application gives its named events and stores,
// so that the typed declarations (typed_declarations.h) type the page's `Events.On`,
// `Events.OnMultiple`, `Events.Emit` and `Store.New` for those names. Handed to `App::Bind`
// beside the callables:
//
//   app->Bind(quorin::binding::Event<int, int>("todos:changed", {"total", "left"}));
//   app->Bind(quorin::binding::Store<std::string>("filter"));
//
// The page then gets `Events.On('todos:changed', (total: number, left: number) => ...)` and a
// `Store.New('filter')` of `string`; names not declared stay untyped (`...data: any[]`).
// A declaration types the page only: the backend's `Emit` and `Store.New` take what they take.
//
// A name declared twice, even with the same types, makes writing the declarations fail: two
// declarations of one name are a mistake more often than a repetition.

#include <string>
#include <vector>

#include "quorin/lib/binding/type_of.h"

namespace quorin::binding {

struct DeclaredName {
  enum class What { Event, Store };
  What what = What::Event;
  std::string name;
  // An event's data values in order; a store's one value.
  std::vector<const TypeDescriptor*> types;
  // An event's data names, for the declarations only; argN where missing or unusable.
  std::vector<std::string> valueNames = {};
};

template <typename... Data>
DeclaredName Event(std::string name, std::vector<std::string> valueNames = {}) {
  return {DeclaredName::What::Event,
          std::move(name),
          {&TypeOf<std::remove_cvref_t<Data>>()...},
          std::move(valueNames)};
}

template <typename T>
DeclaredName Store(std::string name) {
  return {DeclaredName::What::Store, std::move(name), {&TypeOf<std::remove_cvref_t<T>>()}};
}

}  // namespace quorin::binding
