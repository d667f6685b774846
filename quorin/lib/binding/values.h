#pragma once
// Moving bound values between quorin::Value and C++.
//
// FromValue<T>: builds an argument from a value that ConvertArgument (convert.h) has already
// checked and shaped for T's descriptor; null gives T's empty value.
// ToValue: turns a result into a Value for the page. Records need their fields listed:
//
//   struct Point { int x; int y; };
//   QUORIN_FIELDS(Point, x, y)   // in Point's namespace, fields in declaration order
//
// Byte lists become base64 text, references their target (or null), functions and complex
// numbers opaque values, which the JSON writer refuses.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "quorin/lib/binding/macros.h"
#include "quorin/lib/binding/type_of.h"
#include "quorin/lib/core/value.h"

#define QUORIN_DETAIL_FIELD_ENTRY(field) \
  ::quorin::binding::detail::FieldEntry { #field, &QuorinSelf::field }

// Lists the fields of the record `Type` that its value carries to the page. Write it in the
// namespace of `Type`.
#define QUORIN_FIELDS(Type, ...)                                                     \
  [[maybe_unused]] inline constexpr auto QuorinFieldList(const Type*) {              \
    using QuorinSelf = Type;                                                         \
    return std::make_tuple(QUORIN_FOR_EACH(QUORIN_DETAIL_FIELD_ENTRY, __VA_ARGS__)); \
  }

namespace quorin::binding {

// Standard base64 with padding.
std::string Base64Encode(std::string_view bytes);

namespace detail {

template <typename P>
struct FieldEntry {
  const char* name;
  P pointer;
};
template <typename P>
FieldEntry(const char*, P) -> FieldEntry<P>;

template <typename T>
concept HasFieldList = requires(const T* p) {
  QuorinFieldList(p);
};

template <typename T>
struct IsByteVector : std::false_type {};
template <typename A>
struct IsByteVector<std::vector<std::uint8_t, A>> : std::true_type {};
template <typename A>
struct IsByteVector<std::vector<char8_t, A>> : std::true_type {};

}  // namespace detail

template <typename T>
Value ToValue(const T& value);

// Results returned by value move into their Value rather than copy: texts and containers may
// be megabytes.
inline Value ToValue(std::string&& value) { return Value(std::move(value)); }
inline Value ToValue(Value&& value) { return std::move(value); }
inline Value ToValue(List&& value) { return Value(std::move(value)); }
inline Value ToValue(Map&& value) { return Value(std::move(value)); }

template <typename T>
T FromValue(const Value& value) {
  if constexpr (detail::HasNamedStructure<T>) {
    T out{};
    out.*QuorinNamedStructure(static_cast<const T*>(nullptr)) =
        FromValue<detail::StructureOf<T>>(value);
    return out;
  } else if constexpr (std::is_same_v<T, Value>) {
    return value;
  } else if constexpr (std::is_same_v<T, bool>) {
    return value.is_bool() && value.as_bool();
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(FromValue<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_integral_v<T>) {
    switch (value.type()) {
      case Value::Type::Int: return static_cast<T>(value.as_int());
      case Value::Type::Uint: return static_cast<T>(value.as_uint());
      default: return T{};
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    return value.is_number() ? static_cast<T>(value.as_number()) : T{};
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value.is_string() ? value.as_string() : std::string();
  } else if constexpr (std::is_same_v<T, List>) {
    return value.is_list() ? value.as_list() : List();
  } else if constexpr (std::is_same_v<T, Map>) {
    return value.is_map() ? value.as_map() : Map();
  } else if constexpr (std::is_same_v<T, std::u32string>) {
    std::u32string out;
    if (value.is_list()) {
      for (const Value& v : value.as_list()) out.push_back(FromValue<char32_t>(v));
    }
    return out;
  } else if constexpr (detail::IsVector<T>::value) {
    // Text given for a byte or code-point list arrives as a list of numbers.
    using Elem = typename detail::IsVector<T>::elem;
    T out;
    if constexpr (std::is_arithmetic_v<Elem>) {
      if (value.is_list()) {
        for (const Value& v : value.as_list()) out.push_back(FromValue<Elem>(v));
      }
    }
    return out;
  } else {
    static_assert(std::is_default_constructible_v<T>,
                  "quorin: bound parameter types must be default-constructible (null gives the "
                  "empty value)");
    return T{};
  }
}

// The same from a value that is not needed afterwards: texts, lists, maps and any values move.
template <typename T>
T FromValue(Value&& value) {
  if constexpr (detail::HasNamedStructure<T>) {
    return FromValue<T>(static_cast<const Value&>(value));
  } else if constexpr (std::is_same_v<T, Value>) {
    return std::move(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value.is_string() ? std::move(value.as_string()) : std::string();
  } else if constexpr (std::is_same_v<T, List>) {
    return value.is_list() ? std::move(value.as_list()) : List();
  } else if constexpr (std::is_same_v<T, Map>) {
    return value.is_map() ? std::move(value.as_map()) : Map();
  } else {
    return FromValue<T>(static_cast<const Value&>(value));
  }
}

template <typename T>
Value ToValue(const T& value) {
  if constexpr (detail::HasNamedStructure<T>) {
    return ToValue(value.*QuorinNamedStructure(static_cast<const T*>(nullptr)));
  } else if constexpr (std::is_same_v<T, Value>) {
    return value;
  } else if constexpr (std::is_same_v<T, Error>) {
    return value ? Value(value.message()) : Value();
  } else if constexpr (std::is_same_v<T, bool>) {
    return Value(value);
  } else if constexpr (std::is_enum_v<T>) {
    return ToValue(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_same_v<T, char32_t> || std::is_same_v<T, char>) {
    return Value(static_cast<std::int64_t>(value));
  } else if constexpr (std::is_integral_v<T>) {
    return Value(value);
  } else if constexpr (std::is_same_v<T, float>) {
    return Value(value);  // in its shortest float form: 0.1f is written as 0.1
  } else if constexpr (std::is_floating_point_v<T>) {
    return Value(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    return Value(value);
  } else if constexpr (std::is_same_v<T, std::u32string>) {
    List out;
    for (char32_t c : value) out.push_back(ToValue(c));
    return Value(std::move(out));
  } else if constexpr (detail::IsByteVector<T>::value) {
    return Value(
        Base64Encode(std::string_view(reinterpret_cast<const char*>(value.data()), value.size())));
  } else if constexpr (detail::IsVector<T>::value || detail::IsStdArray<T>::value) {
    List out;
    out.reserve(value.size());
    for (const auto& v : value) out.push_back(ToValue(v));
    return Value(std::move(out));
  } else if constexpr (detail::IsStdMap<T>::value) {
    using Key = typename detail::IsStdMap<T>::key_type;
    static_assert(std::is_same_v<Key, std::string> || std::is_integral_v<Key>,
                  "quorin: only maps with text or integer keys can be returned");
    Map out;
    for (const auto& [k, v] : value) {
      if constexpr (std::is_same_v<Key, std::string>) {
        out.emplace(k, ToValue(v));
      } else {
        out.emplace(std::to_string(k), ToValue(v));
      }
    }
    return Value(std::move(out));
  } else if constexpr (detail::IsComplex<T>::value || detail::IsStdFunction<T>::value ||
                       std::is_same_v<T, void*> || std::is_same_v<T, const void*>) {
    return Value(Opaque{TypeOf<T>().full_name});
  } else if constexpr (std::is_pointer_v<T>) {
    return value == nullptr ? Value() : ToValue(*value);
  } else if constexpr (detail::HasFieldList<T>) {
    RecordValue record{TypeOf<T>().full_name, {}};
    std::apply(
        [&](const auto&... field) {
          (record.fields.emplace_back(field.name, ToValue(value.*(field.pointer))), ...);
        },
        QuorinFieldList(static_cast<const T*>(nullptr)));
    return Value(std::move(record));
  } else {
    static_assert(detail::kAlwaysFalse<T>,
                  "quorin: list the record's fields with QUORIN_FIELDS(Type, field, ...) to "
                  "return it to the page");
  }
}

}  // namespace quorin::binding
