#pragma once
// What a store makes of a subscriber or an updater at compile time: its signature when C++ can
// tell (functions, function pointers, lambdas and functors with one call operator, std::function),
// and the first check it fails. Store<T> turns a fault into a static_assert; the dynamic store
// (T = quorin::Value) also accepts parameters and results of any store type and compares their
// names with its type at run time (check.h).

#include <cstddef>
#include <type_traits>

#include "quorin/runtime/convert.h"

namespace quorin::runtime {

namespace detail {

template <typename... A>
struct FirstOf {
  using type = void;
};
template <typename A0, typename... A>
struct FirstOf<A0, A...> {
  using type = A0;
};

}  // namespace detail

template <typename F>
struct Signature {
  static constexpr bool kKnown = false;
};
template <typename R, typename... A>
struct Signature<R(A...)> {
  static constexpr bool kKnown = true;
  static constexpr std::size_t kArity = sizeof...(A);
  using Result = R;
  using First = typename detail::FirstOf<A...>::type;
};
template <typename R, typename... A>
struct Signature<R(A...) noexcept> : Signature<R(A...)> {};
template <typename R, typename... A>
struct Signature<R (*)(A...)> : Signature<R(A...)> {};
template <typename R, typename... A>
struct Signature<R (*)(A...) noexcept> : Signature<R(A...)> {};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...)> : Signature<R(A...)> {};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...) const> : Signature<R(A...)> {};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R(A...)> {};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R(A...)> {};
// Lambdas and functors with exactly one, non-template call operator.
template <typename F>
requires requires { &F::operator(); }
struct Signature<F> : Signature<decltype(&F::operator())> {};

enum class CallableFault {
  kNone,
  kNotFunction,
  kParamCount,
  kParamType,
  kResultCount,
  kResultType
};

namespace detail {

// The store passes its value as an lvalue, so an rvalue-reference parameter cannot take it.
template <typename T, typename P>
constexpr bool ParamFits() {
  if constexpr (std::is_rvalue_reference_v<P>) {
    return false;
  } else if constexpr (std::is_same_v<T, Value>) {
    return StoreType<std::remove_cvref_t<P>>;
  } else {
    return std::is_same_v<std::remove_cvref_t<P>, T>;
  }
}

template <typename T, typename R>
constexpr bool ResultFits() {
  if constexpr (std::is_same_v<T, Value>) {
    return StoreType<std::remove_cvref_t<R>>;
  } else {
    return std::is_same_v<std::remove_cvref_t<R>, T>;
  }
}

}  // namespace detail

// The first check a subscriber of a Store<T> fails: a function of one parameter of the store's
// type, returning nothing.
template <typename T, typename F>
constexpr CallableFault SubscriberFault() {
  using S = Signature<F>;
  if constexpr (S::kKnown) {
    if constexpr (S::kArity != 1) return CallableFault::kParamCount;
    else if constexpr (!detail::ParamFits<T, typename S::First>()) return CallableFault::kParamType;
    else if constexpr (!std::is_void_v<typename S::Result>) return CallableFault::kResultCount;
    else return CallableFault::kNone;
  } else if constexpr (std::is_invocable_v<F&, T&>) {
    // A generic lambda: all that can be said is whether it takes the value and what it returns.
    if constexpr (!std::is_void_v<std::invoke_result_t<F&, T&>>) return CallableFault::kResultCount;
    else return CallableFault::kNone;
  } else {
    return CallableFault::kNotFunction;
  }
}

// The first check an updater of a Store<T> fails: a function of one parameter of the store's type,
// returning one value of that type.
template <typename T, typename F>
constexpr CallableFault UpdaterFault() {
  using S = Signature<F>;
  if constexpr (S::kKnown) {
    if constexpr (S::kArity != 1) return CallableFault::kParamCount;
    else if constexpr (!detail::ParamFits<T, typename S::First>()) return CallableFault::kParamType;
    else if constexpr (std::is_void_v<typename S::Result>) return CallableFault::kResultCount;
    else if constexpr (!detail::ResultFits<T, typename S::Result>())
      return CallableFault::kResultType;
    else return CallableFault::kNone;
  } else if constexpr (std::is_invocable_v<F&, T&>) {
    using R = std::invoke_result_t<F&, T&>;
    if constexpr (std::is_void_v<R>) return CallableFault::kResultCount;
    else if constexpr (!detail::ResultFits<T, R>()) return CallableFault::kResultType;
    else return CallableFault::kNone;
  } else {
    return CallableFault::kNotFunction;
  }
}

// The name of the callable's parameter type, for the dynamic store's run-time check; a generic
// callable is handed the Value itself.
template <typename F>
std::string ParamTypeName() {
  if constexpr (Signature<F>::kKnown) {
    return TypeName<std::remove_cvref_t<typename Signature<F>::First>>();
  } else {
    return TypeName<Value>();
  }
}

template <typename F>
std::string ResultTypeName() {
  if constexpr (Signature<F>::kKnown) {
    return TypeName<std::remove_cvref_t<typename Signature<F>::Result>>();
  } else {
    return TypeName<std::remove_cvref_t<std::invoke_result_t<F&, Value&>>>();
  }
}

}  // namespace quorin::runtime
