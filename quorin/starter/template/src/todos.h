#pragma once
// The application's backend: a list of things to do, bound to the page as window.backend.Todos.
// Every change emits "todos:changed" with the number of items and of those left to do; the page
// keeps its filter in the store "filter", which the backend reads when it lists the items, and a
// new filter is a change too.

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quorin/quorin.h"

struct Todo {
  std::string text;
  bool done = false;
  int index = 0;  // its place among all the todos, which Toggle takes, whatever the filter shows
};
QUORIN_FIELDS(Todo, text, done, index)

class Todos {
 public:
  quorin::Error QuorinInit(quorin::runtime::Runtime* rt);

  // Adds an item; returns the number of items. Blank text is refused.
  std::expected<int, quorin::Error> Add(std::string text);
  // Marks an item done, or not done again.
  quorin::Error Toggle(int index);
  // The items the page's filter shows: "all" (or no filter yet), "open" or "done".
  std::vector<Todo> List();

 private:
  void changed();

  quorin::runtime::Runtime* rt_ = nullptr;  // none in a unit test: no events, no store
  std::shared_ptr<quorin::runtime::Store<std::string>> filter_;
  std::mutex mu_;  // calls from the page run on tasks of their own
  std::vector<Todo> items_;
};
QUORIN_METHODS(Todos, QuorinInit, Add, Toggle, List)
QUORIN_PARAMETER_NAMES(Todos, "Add(text)", "Toggle(index)")

// What the page's events and store carry, declared for the page's typed declarations.
inline void DeclareTodoTypes(quorin::app::App& app) {
  app.Bind(quorin::binding::Event<int, int>("todos:changed", {"total", "left"}));
  app.Bind(quorin::binding::Store<std::string>("filter"));
}
