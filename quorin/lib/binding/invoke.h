#pragma once
// The compile-time half of a bound call: a callable's parameter and result descriptors, and the
// invoker that unpacks converted arguments, calls it and packs its results.

#include <any>
#include <cstddef>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "quorin/lib/binding/bindable.h"
#include "quorin/lib/binding/type_of.h"
#include "quorin/lib/binding/values.h"

namespace quorin::binding::detail {

template <typename R, typename... A>
struct SignatureTraits {
  using Result = R;
  using Args = std::tuple<A...>;
  static constexpr std::size_t kArity = sizeof...(A);
};

// R and A... of functions, function references and pointers, member functions (any
// qualifiers) and non-generic lambdas or other callables with one operator().
template <typename F, typename = void>
struct CallableTraits {
  static constexpr bool kKnown = false;
};
template <typename R, typename... A>
struct CallableTraits<R(A...)> : SignatureTraits<R, A...> {
  static constexpr bool kKnown = true;
};
template <typename R, typename... A>
struct CallableTraits<R(A...) noexcept> : CallableTraits<R(A...)> {};
template <typename R, typename... A>
struct CallableTraits<R (*)(A...)> : CallableTraits<R(A...)> {};
template <typename R, typename... A>
struct CallableTraits<R (*)(A...) noexcept> : CallableTraits<R(A...)> {};

#define QUORIN_DETAIL_MEMBER_TRAITS(qualifiers)                                  \
  template <typename R, typename C, typename... A>                               \
  struct CallableTraits<R (C::*)(A...) qualifiers> : CallableTraits<R(A...)> {}; \
  template <typename R, typename C, typename... A>                               \
  struct CallableTraits<R (C::*)(A...) qualifiers noexcept> : CallableTraits<R(A...)> {};
QUORIN_DETAIL_MEMBER_TRAITS()
QUORIN_DETAIL_MEMBER_TRAITS(const)
QUORIN_DETAIL_MEMBER_TRAITS(&)
QUORIN_DETAIL_MEMBER_TRAITS(const&)
#undef QUORIN_DETAIL_MEMBER_TRAITS

template <typename F>
struct CallableTraits<F, std::void_t<decltype(&F::operator())>>
    : CallableTraits<decltype(&F::operator())> {};

template <typename T>
Result PackOne(T&& value) {
  if constexpr (std::is_same_v<std::remove_cvref_t<T>, Error>) {
    return Result(Error(value));
  } else {
    return Result(ToValue(std::forward<T>(value)));
  }
}

// The results of one call, one entry per declared result (ResultTypes in type_of.h).
template <typename R>
Results PackResults(R&& returned) {
  using U = std::remove_cvref_t<R>;
  if constexpr (IsExpected<U>::value) {
    using T = typename U::value_type;
    using E = typename U::error_type;
    if constexpr (std::is_void_v<T>) {
      return returned.has_value() ? Results{PackOne(E{})} : Results{PackOne(returned.error())};
    } else if (returned.has_value()) {
      return Results{PackOne(*std::forward<R>(returned)), PackOne(E{})};
    } else {
      return Results{Result(Value()), PackOne(returned.error())};
    }
  } else if constexpr (IsTuple<U>::value) {
    return std::apply([](auto&&... part) { return Results{PackOne(part)...}; }, returned);
  } else {
    return Results{PackOne(std::forward<R>(returned))};
  }
}

template <typename Signature, typename Call, std::size_t... I>
Results InvokeUnpacked(Call& call, List& arguments, std::index_sequence<I...>) {
  using Args = typename Signature::Args;
  // Arguments live here for the duration of the call, so reference parameters bind to them.
  // Each moves out of the list, which then holds nothing more.
  [[maybe_unused]] std::tuple<std::decay_t<std::tuple_element_t<I, Args>>...> values{
      FromValue<std::decay_t<std::tuple_element_t<I, Args>>>(std::move(arguments.at(I)))...};
  List().swap(arguments);
  using R = typename Signature::Result;
  if constexpr (std::is_void_v<R>) {
    call(static_cast<std::tuple_element_t<I, Args>&&>(std::get<I>(values))...);
    return {};
  } else {
    return PackResults(call(static_cast<std::tuple_element_t<I, Args>&&>(std::get<I>(values))...));
  }
}

template <typename Tuple>
struct InputTypesOf;
template <typename... A>
struct InputTypesOf<std::tuple<A...>> {
  static std::vector<const TypeDescriptor*> Get() { return {&TypeOf<A>()...}; }
};

// Describes `call`, which has the parameters and results of `Signature` (SignatureTraits).
template <typename Signature, typename Call>
CallableDescriptor MakeCallable(std::string name, Call call) {
  auto shared = std::make_shared<Call>(std::move(call));
  CallableDescriptor d;
  d.name = std::move(name);
  d.inputs = InputTypesOf<typename Signature::Args>::Get();
  d.results = ResultTypes<std::remove_cvref_t<typename Signature::Result>>::Get();
  d.invoke = [shared](List arguments) {
    return InvokeUnpacked<Signature>(*shared, arguments,
                                     std::make_index_sequence<Signature::kArity>{});
  };
  if constexpr (Signature::kArity == 1) {
    using P = std::decay_t<std::tuple_element_t<0, typename Signature::Args>>;
    if constexpr (std::is_pointer_v<P>) {
      d.invoke_with_any = [shared](const std::any& argument) -> std::optional<Results> {
        using Mutable = std::remove_const_t<std::remove_pointer_t<P>>*;
        P pointer = nullptr;
        if (!argument.has_value()) {
          // An absent value passes an absent reference.
        } else if (const P* held = std::any_cast<P>(&argument)) {
          pointer = *held;
        } else if (const Mutable* held_mutable = std::any_cast<Mutable>(&argument)) {
          pointer = *held_mutable;
        } else {
          return std::nullopt;
        }
        if constexpr (std::is_void_v<typename Signature::Result>) {
          (*shared)(pointer);
          return Results{};
        } else {
          return PackResults((*shared)(pointer));
        }
      };
    }
  }
  return d;
}

}  // namespace quorin::binding::detail
