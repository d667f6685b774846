#pragma once
// Conversions between the C++ types that stores and events carry and quorin::Value, with the type
// names that messages use ("int", "float64", "string", "[]int", "map[string]bool", "interface {}").
//
// Store types: bool, the integer types (not the character types), float, double, std::string,
// quorin::Value, and std::vector / std::map<std::string, ...> of store types.
//
// FromValue decodes exactly, so that a store and the page never disagree on its value: a number
// goes into an integer type only when it is whole and in range (2.5 into an int is refused, not
// made 2), into a floating type when in range; null gives the zero value; lists and maps are
// converted element by element. (Call arguments have conversions of their own, in binding.)

#include <cmath>
#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "quorin/lib/binding/type_of.h"
#include "quorin/lib/core/error.h"
#include "quorin/lib/core/value.h"

namespace quorin::runtime {

namespace detail {

template <typename T>
struct VectorOf : std::false_type {};
template <typename E, typename A>
struct VectorOf<std::vector<E, A>> : std::true_type {
  using Element = E;
};

template <typename T>
struct StringMapOf : std::false_type {};
template <typename E, typename C, typename A>
struct StringMapOf<std::map<std::string, E, C, A>> : std::true_type {
  using Element = E;
};

template <typename T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                  !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> &&
                  !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;

template <typename T>
constexpr bool IsStoreType() {
  if constexpr (std::is_same_v<T, bool> || Integer<T> || std::is_same_v<T, float> ||
                std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                std::is_same_v<T, Value>) {
    return true;
  } else if constexpr (VectorOf<T>::value) {
    return IsStoreType<typename VectorOf<T>::Element>();
  } else if constexpr (StringMapOf<T>::value) {
    return IsStoreType<typename StringMapOf<T>::Element>();
  } else {
    return false;
  }
}

// "value of type %s cannot be converted to type %s"
Error CannotConvert(const Value& from, const std::string& to_type);
// "value 2.5 has a fraction and cannot be converted to type %s"
Error HasFraction(const Value& from, const std::string& to_type);

}  // namespace detail

template <typename T>
concept StoreType = detail::IsStoreType<T>();

// The name of a store type in messages, as the binding registry names types.
template <StoreType T>
std::string TypeName() {
  return binding::TypeOf<T>().full_name;
}

// The Value form of `v`: anything Value can be built from directly, plus vectors and string-keyed
// maps of such things.
template <typename T>
Value ToValue(T&& v) {
  using D = std::remove_cvref_t<T>;
  if constexpr (std::is_constructible_v<Value, T&&>) {
    return Value(std::forward<T>(v));
  } else if constexpr (detail::VectorOf<D>::value) {
    List list;
    list.reserve(v.size());
    for (const auto& e : v) list.push_back(ToValue(e));
    return Value(std::move(list));
  } else if constexpr (detail::StringMapOf<D>::value) {
    Map map;
    for (const auto& [k, e] : v) map.emplace(k, ToValue(e));
    return Value(std::move(map));
  } else {
    static_assert(sizeof(D) == 0,
                  "no Value form for this type: use numbers, bool, text, quorin::Value, or "
                  "vectors and string-keyed maps of these");
  }
}

// Reads `v` into a T (see the top of this file for the rules).
template <StoreType T>
std::expected<T, Error> FromValue(const Value& v) {
  if constexpr (std::is_same_v<T, Value>) {
    return v;
  } else {
    if (v.is_null()) return T{};
    if constexpr (std::is_same_v<T, bool>) {
      if (v.is_bool()) return v.as_bool();
    } else if constexpr (detail::Integer<T>) {
      if (v.type() == Value::Type::Int && std::in_range<T>(v.as_int()))
        return static_cast<T>(v.as_int());
      if (v.type() == Value::Type::Uint && std::in_range<T>(v.as_uint()))
        return static_cast<T>(v.as_uint());
      if (v.type() == Value::Type::Double) {
        // Bounds are powers of two, exact as doubles; NaN fails both comparisons.
        const double d = v.as_double();
        const double top = std::ldexp(1.0, std::numeric_limits<T>::digits);
        const double bottom = std::is_signed_v<T> ? -top : 0.0;
        if (std::isfinite(d) && d != std::trunc(d))
          return std::unexpected(detail::HasFraction(v, TypeName<T>()));
        if (d >= bottom && d < top) return static_cast<T>(d);
      }
    } else if constexpr (std::is_floating_point_v<T>) {
      if (v.is_number()) {
        const double d = v.as_number();
        if (!std::isfinite(d) || std::fabs(d) <= std::numeric_limits<T>::max())
          return static_cast<T>(d);
      }
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (v.is_string()) return v.as_string();
    } else if constexpr (detail::VectorOf<T>::value) {
      if (v.is_list()) {
        T out;
        out.reserve(v.as_list().size());
        for (const auto& e : v.as_list()) {
          auto item = FromValue<typename detail::VectorOf<T>::Element>(e);
          if (!item) return std::unexpected(item.error());
          out.push_back(std::move(*item));
        }
        return out;
      }
    } else {
      if (v.is_map()) {
        T out;
        for (const auto& [k, e] : v.as_map()) {
          auto item = FromValue<typename detail::StringMapOf<T>::Element>(e);
          if (!item) return std::unexpected(item.error());
          out.emplace(k, std::move(*item));
        }
        return out;
      }
    }
    return std::unexpected(detail::CannotConvert(v, TypeName<T>()));
  }
}

// The dynamic counterparts, for values whose type is only known at run time: the type is that of a
// prototype value. A null prototype stands for "any type".

// "interface {}" for a null prototype, otherwise its decoded type name ("int64", "string", ...).
std::string DynamicTypeName(const Value& prototype);

// The zero value of the prototype's type (0 of the same number type, "", false, empty list or map,
// a record with zeroed fields, null for a null prototype; an opaque value stays as it is).
Value ZeroLike(const Value& prototype);

// Reads a decoded JSON value into the prototype's type. Null gives ZeroLike(prototype); records
// and opaque values cannot be read from JSON.
std::expected<Value, Error> DecodeLike(const Value& decoded, const Value& prototype);

}  // namespace quorin::runtime
