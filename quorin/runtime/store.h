#pragma once
// Synchronised stores: one named value shared by backend code and the page. Each side keeps its
// own copy and its own subscribers; a change on one side travels to the other as an event whose
// one data value is the JSON text of the new value:
//   "quorin:sync:store:updatedbybackend:"  + name  on every Set here,
//   "quorin:sync:store:updatedbyfrontend:" + name  on every set on the page.
// A received value is never sent back.
//
// Store<T> holds a T: its type checks happen at compile time. Store<Value> is the dynamic form,
// whose type is the type of its default value, fixed at creation, and is checked at run time; a
// null default makes a store that holds any value.
//
// Decisions where the protocol leaves room:
// - Set with a value that has no JSON form (NaN, an opaque Value): the value is stored and the
//   encoding error returned. With an error handler set nothing else happens; without one the
//   subscribers are still told, but no event is sent, since the page could not read it.
// - A page update whose first data value is missing or not a text is a decoding error like any
//   other: it goes to the error handler, or the subscribers are told the unchanged value.
// - A page value is decoded exactly (convert.h): 2.5 or "x" for a Store<int>, 4.5 for a dynamic
//   store of an int64, is a decoding error and the store keeps its value.
// - Writers take turns: Set, Update and the applying of a page update each hold the store's write
//   lock from start to end, so an Update's read and set are one step (64 concurrent increments
//   end 64 higher) and the page receives the values in the order in which they were stored.
// - The page started again (its web process ended, or another document took the window's main
//   frame): the new page's script makes its stores anew, and their first values would replace the
//   backend's. So the window tells such a page's runtime, whose stores then send
//   "quorin:sync:store:requestedbyfrontend:" + name instead of their first value; the store
//   sets its value again in answer, and the new page, and the subscribers, get the backend's
//   value. The page asks as it makes the store, so nothing depends on the order in which
//   listeners of different events run.
// - A subscriber, updater or error handler that throws is logged without prefix ("store counter:
//   subscriber threw: ..."), the others go on; a throwing updater sets nothing.
//
// Any thread. The store's lock guards the value, the subscribers and the error handler; it is never
// held while a subscriber, an updater or the error handler runs, nor while the event is emitted.
// The write lock is held while an updater runs and while the event is emitted: an updater may use
// its own store, but must not wait for another task that writes to it. It is recursive.
// Subscribers run each on a task of its own, started in subscription order.

#include <concepts>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "quorin/lib/core/error.h"
#include "quorin/lib/core/task.h"
#include "quorin/lib/core/value.h"
#include "quorin/runtime/callable.h"
#include "quorin/runtime/check.h"
#include "quorin/runtime/convert.h"
#include "quorin/runtime/events.h"

namespace quorin::runtime {

struct Runtime;

using StoreErrorHandler = std::function<void(const Error&)>;

namespace detail {

// The parts of a store that do not depend on its type.
class StoreCore {
 public:
  StoreCore(std::string name, runtime::Events& events) : name_(std::move(name)), events_(events) {}

  const std::string& name() const { return name_; }

 protected:
  // JSON-encodes `value` and, on success, emits the backend update. Returns the encoding error.
  Error emitBackendUpdate(const Value& value) const;
  // Subscribes `listener` to the page updates of this store's name.
  void listenForPageUpdates(interfaces::EventCallback listener) const;
  // Subscribes `requested` to a new page's request for this store's value.
  void listenForPageRequests(interfaces::EventCallback requested) const;
  // The page's value, read from an update's data: its first value must be a JSON text.
  static std::expected<Value, Error> readPageUpdate(const List& data);
  // "store <name>: <role> threw: <text>", at error level. Call only inside a catch block.
  static void reportThrow(const std::string& name, std::string_view role);
  // Calls the error handler, if any, with `err`; a throw of it is reported.
  void handleError(const Error& err) const;

  StoreErrorHandler errorHandler() const {
    std::lock_guard lock(mu_);
    return errorHandler_;
  }
  bool hasErrorHandler() const { return errorHandler() != nullptr; }

  mutable std::mutex mu_;
  StoreErrorHandler errorHandler_;  // guarded by mu_
  std::recursive_mutex writeMu_;    // one writer at a time: Set, Update, a page update

 private:
  const std::string name_;
  runtime::Events& events_;
};

}  // namespace detail

template <StoreType T>
class Store : public detail::StoreCore, public std::enable_shared_from_this<Store<T>> {
  static constexpr bool kDynamic = std::is_same_v<T, Value>;

 public:
  // Use StoreProvider::New, which also connects the store to the page.
  Store(std::string name, T initial, runtime::Events& events)
      : StoreCore(std::move(name), events),
        prototype_(prototypeOf(initial)),
        data_(std::move(initial)) {}

  // Replaces the value, tells the page and notifies the subscribers. The dynamic store refuses a
  // value of another type: "invalid data given in Store.Set(). Expected <store's>, got <value's>".
  Error Set(T value) {
    if constexpr (kDynamic) {
      if (auto err = checkType(value)) return err;
    }
    std::lock_guard write(writeMu_);
    return store(std::move(value));
  }

  // A typed store given a Value: checked at run time like the dynamic store's Set.
  template <typename V>
  requires(std::same_as<std::remove_cvref_t<V>, Value> && !kDynamic) Error Set(V&& value) {
    if (auto err = checkType(value)) return err;
    auto typed = FromValue<T>(value);
    if (!typed) return typed.error();
    std::lock_guard write(writeMu_);
    return store(std::move(*typed));
  }

  // Calls `updater` with the current value on the caller's task and sets its result, holding the
  // write lock throughout, so no other write comes between. An error of that Set goes to the error
  // handler (when there is one). An updater that throws is logged and sets nothing.
  template <typename F>
  void Update(F updater) {
    constexpr CallableFault fault = UpdaterFault<T, F>();
    static_assert(
        fault != CallableFault::kNotFunction,
        "invalid value given to store.Update(). Expected 'func(T) T', T being the store's type");
    static_assert(fault != CallableFault::kParamCount,
                  "invalid number of parameters given in updater function. Expected 1");
    static_assert(
        fault != CallableFault::kParamType,
        "invalid type for input parameter given in updater function. Expected the store's type");
    static_assert(fault != CallableFault::kResultCount,
                  "invalid number of return parameters given in updater function. Expected 1");
    static_assert(
        fault != CallableFault::kResultType,
        "invalid type for return parameter given in updater function. Expected the store's type");
    if constexpr (fault == CallableFault::kNone) {
      if constexpr (kDynamic) {
        auto message = CheckUpdaterTypes(DataTypeName(), ParamTypeName<F>(), ResultTypeName<F>());
        if (!message.empty()) FailCheck(message);
      }
      Error err;
      {
        std::lock_guard write(writeMu_);
        try {
          if constexpr (kDynamic) {
            err = Set(ToValue(invokeWith(updater, Get())));
          } else {
            err = Set(invokeWith(updater, Get()));
          }
        } catch (...) {
          reportThrow(name(), "updater");
          return;
        }
      }
      if (err) handleError(err);
    }
  }

  // Appends `callback`, which receives the value after every change from either side. It is not
  // called with the current value.
  template <typename F>
  void Subscribe(F callback) {
    constexpr CallableFault fault = SubscriberFault<T, F>();
    static_assert(
        fault != CallableFault::kNotFunction,
        "invalid value given to store.Subscribe(). Expected 'func(T)', T being the store's type");
    static_assert(fault != CallableFault::kParamCount,
                  "invalid number of parameters given in callback function. Expected 1");
    static_assert(
        fault != CallableFault::kParamType,
        "invalid type for input parameter given in callback function. Expected the store's type");
    static_assert(fault != CallableFault::kResultCount,
                  "invalid number of return parameters given in callback function. Expected 0");
    if constexpr (fault == CallableFault::kNone) {
      if constexpr (kDynamic) {
        auto message = CheckSubscriberTypes(DataTypeName(), ParamTypeName<F>());
        if (!message.empty()) FailCheck(message);
      }
      std::function<void(const T&)> subscriber =
          [callback = std::move(callback)](const T& value) mutable { invokeWith(callback, value); };
      std::lock_guard lock(mu_);
      callbacks_.push_back(std::move(subscriber));
    }
  }

  T Get() const {
    std::lock_guard lock(mu_);
    return data_;
  }

  // Replaces any earlier handler.
  void OnError(StoreErrorHandler handler) {
    std::lock_guard lock(mu_);
    errorHandler_ = std::move(handler);
  }

  // "interface {}" for a dynamic store made without a type.
  std::string DataTypeName() const {
    if constexpr (kDynamic) return DynamicTypeName(prototype_);
    else return TypeName<T>();
  }

 private:
  friend class StoreProvider;

  static Value prototypeOf(const T& initial) {
    if constexpr (kDynamic) return initial;
    else return Value();
  }

  Error checkType(const Value& value) const {
    const std::string expected = DataTypeName();
    if (expected == "interface {}" || value.DecodedTypeName() == expected) return {};
    return Errorf("invalid data given in Store.Set(). Expected %s, got %s", expected.c_str(),
                  value.DecodedTypeName().c_str());
  }

  Error store(T value) {
    Value wire = ToValue(value);
    {
      std::lock_guard lock(mu_);
      data_ = std::move(value);
    }
    if (auto err = emitBackendUpdate(wire)) {
      if (!hasErrorHandler()) notify();
      return err;
    }
    notify();
    return {};
  }

  void connect() {
    listenForPageUpdates([weak = this->weak_from_this()](const List& data) {
      if (auto self = weak.lock()) self->onPageUpdate(data);
    });
    listenForPageRequests([weak = this->weak_from_this()](const List&) {
      if (auto self = weak.lock()) self->resendToNewPage();
    });
  }

  void resendToNewPage() {
    std::lock_guard write(writeMu_);
    if (auto err = store(Get()); err && hasErrorHandler()) handleError(err);
  }

  void onPageUpdate(const List& data) {
    auto page = readPageUpdate(data);
    auto decoded = page ? decode(*page) : std::unexpected(page.error());
    if (!decoded && hasErrorHandler()) {
      handleError(decoded.error());
      return;
    }
    std::lock_guard write(writeMu_);
    if (decoded) {
      std::lock_guard lock(mu_);
      data_ = std::move(*decoded);
    }
    notify();
  }

  std::expected<T, Error> decode(const Value& page) const {
    if constexpr (kDynamic) return DecodeLike(page, prototype_);
    else return FromValue<T>(page);
  }

  // Each subscriber, in list order, gets the value just stored, on a task of its own; one copy of
  // it serves them all.
  void notify() {
    std::vector<std::function<void(const T&)>> callbacks;
    {
      std::lock_guard lock(mu_);
      callbacks = callbacks_;
    }
    if (callbacks.empty()) return;
    const auto value = std::make_shared<const T>(Get());
    for (auto& callback : callbacks) {
      Go([callback = std::move(callback), value, name = name()]() mutable {
        try {
          callback(*value);
        } catch (...) {
          reportThrow(name, "subscriber");
        }
      });
    }
  }

  // Calls `f` with the store's value, converted to the parameter's type for a dynamic store given
  // a typed callable (the run-time check has made sure the conversion works).
  template <typename F>
  static auto invokeWith(F& f, const T& value) {
    if constexpr (kDynamic && Signature<F>::kKnown) {
      using P = std::remove_cvref_t<typename Signature<F>::First>;
      if constexpr (!std::is_same_v<P, Value>) {
        P arg = FromValue<P>(value).value_or(P{});
        return std::invoke(f, arg);
      } else {
        T copy = value;
        return std::invoke(f, copy);
      }
    } else {
      T copy = value;
      return std::invoke(f, copy);
    }
  }

  const Value prototype_;  // the dynamic store's default, which fixes its type
  T data_;                 // guarded by mu_
  std::vector<std::function<void(const T&)>> callbacks_;  // guarded by mu_
};

// Creates stores. Holds the Runtime record, through which stores reach the event hub.
class StoreProvider {
 public:
  explicit StoreProvider(Runtime& runtime) : runtime_(runtime) {}

  // A store of the default's type, holding `initial`, listening for the page's updates. Neither
  // side sends its value at creation. Two stores of one name both receive every page update.
  template <StoreType T>
  std::shared_ptr<Store<T>> New(std::string name, T initial) const {
    auto store = std::make_shared<Store<T>>(std::move(name), std::move(initial), events());
    store->connect();
    return store;
  }
  std::shared_ptr<Store<std::string>> New(std::string name, const char* initial) const {
    return New(std::move(name), std::string(initial));
  }
  // A store without a type: it holds any value.
  std::shared_ptr<Store<Value>> New(std::string name) const {
    return New(std::move(name), Value());
  }

 private:
  runtime::Events& events() const;

  Runtime& runtime_;
};

std::unique_ptr<StoreProvider> NewStoreProvider(Runtime& runtime);

}  // namespace quorin::runtime
