#pragma once
// What a bus callback is given as its data: a reference that keeps the service's state alive for
// as long as GIO may still call with it, which can be after the subscription or the object has
// been given up. Internal to the desktop package.

#include <memory>

#include <glib.h>

namespace quorin::desktop {

template <typename State>
gpointer Keep(const std::shared_ptr<State>& state) {
  return new std::shared_ptr<State>(state);
}

template <typename State>
State* Kept(gpointer data) {
  return static_cast<std::shared_ptr<State>*>(data)->get();
}

// The GDestroyNotify that goes with Keep.
template <typename State>
void Release(gpointer data) {
  delete static_cast<std::shared_ptr<State>*>(data);
}

}  // namespace quorin::desktop
