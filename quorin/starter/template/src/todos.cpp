#include "todos.h"

#include <algorithm>
#include <cctype>

quorin::Error Todos::QuorinInit(quorin::runtime::Runtime* rt) {
  rt_ = rt;
  if (rt_ == nullptr) return {};
  filter_ = rt_->Store.New("filter", std::string("all"));
  // The page lists again on "todos:changed", and then sees the new filter's items.
  filter_->Subscribe([this](const std::string&) { changed(); });
  return {};
}

std::expected<int, quorin::Error> Todos::Add(std::string text) {
  // all_of is true for an empty range, so "" is refused like "  ".
  if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); })) {
    return std::unexpected(quorin::Error("a todo needs some text"));
  }
  int total = 0;
  {
    std::lock_guard lock(mu_);
    items_.push_back({std::move(text), false});
    total = static_cast<int>(items_.size());
  }
  // Must stay outside the block above: changed locks mu_ itself, and a std::mutex is not
  // recursive.
  changed();
  return total;
}

quorin::Error Todos::Toggle(int index) {
  {
    std::lock_guard lock(mu_);
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
      return quorin::Errorf("there is no todo %d", index);
    }
    items_[static_cast<std::size_t>(index)].done = !items_[static_cast<std::size_t>(index)].done;
  }
  changed();
  return {};
}

std::vector<Todo> Todos::List() {
  const std::string filter = filter_ ? filter_->Get() : "all";
  std::lock_guard lock(mu_);
  std::vector<Todo> shown;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Todo& item = items_[i];
    // For "done" the left side is true and keeps done items; other text except "all" makes it
    // false and keeps open ones.
    if (filter == "all" || (filter == "done") == item.done) {
      shown.push_back({item.text, item.done, static_cast<int>(i)});
    }
  }
  return shown;
}

void Todos::changed() {
  if (rt_ == nullptr) return;
  int total = 0, left = 0;
  {
    std::lock_guard lock(mu_);
    total = static_cast<int>(items_.size());
    left = static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](const Todo& item) { return !item.done; }));
  }
  rt_->Events.Emit("todos:changed", total, left);
}
