#pragma once
// TypeOf<T>(): the run-time descriptor of a C++ type, built once at first use.
//
//   bool, char/int8_t .. int64_t, unsigned ones   "bool", "int8" .. "int64", "uint8" .. "uint64"
//   int / unsigned                                "int" / "uint" (so int32_t is "int"; use
//                                                 char32_t for "int32", the code-point type)
//   float / double                                "float32" / "float64"
//   std::complex<float> / <double>                "complex64" / "complex128"
//   std::string                                   "string"
//   std::vector<T>, std::u32string                "[]T", "[]int32"          (kind slice)
//   std::array<T, N>                              "[N]T"                    (kind array)
//   std::map<K, V>                                "map[K]V"                 (kind map)
//   quorin::Value, List, Map                      "interface {}", "[]interface {}",
//                                                 "map[string]interface {}"
//   quorin::Error                                 "error" (an interface with methods)
//   T*                                            "*T"                      (kind ptr)
//   void*                                         "unsafe.Pointer"
//   std::function<R(A...)>                        "func(A...) R"            (kind func)
//   enumerations                                  named by the type, kind of the underlying type
//   records (classes)                             named by the type, kind struct
//
// Named types take their package from the last enclosing namespace ("main" for the global one):
// quorin::runtime::Runtime is "runtime.Runtime". A record that stands for a value of another
// type is declared with QUORIN_NAMED and then counts by that structure:
//
//   struct Celsius { double value; };
//   QUORIN_NAMED(Celsius, value)   // in Celsius's namespace: "main.Celsius", kind float64

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include <expected>

#include "quorin/lib/binding/type_descriptor.h"
#include "quorin/lib/core/error.h"
#include "quorin/lib/core/value.h"

// Declares `Type` as a named type whose structure is its member `member`. Write it in the
// namespace of `Type`, after its definition.
#define QUORIN_NAMED(Type, member) \
  [[maybe_unused]] inline constexpr auto QuorinNamedStructure(const Type*) { return &Type::member; }

namespace quorin::binding {

template <typename T>
const TypeDescriptor& TypeOf();

namespace detail {

template <typename T>
inline constexpr bool kAlwaysFalse = false;

template <typename T>
constexpr std::string_view PrettyFunction() {
  return __PRETTY_FUNCTION__;
}

// The compiler's qualified name of T ("app::Counter").
template <typename T>
std::string_view CompilerTypeName() {
  return TemplateArgumentOf(PrettyFunction<T>());
}

template <typename T>
concept HasNamedStructure = requires(const T* p) {
  QuorinNamedStructure(p);
};

// A record whose fields are listed with QUORIN_FIELDS (values.h).
template <typename T>
concept HasRecordFields = requires(const T* p) {
  QuorinFieldList(p);
};

template <typename T>
std::vector<FieldDescriptor> RecordFields() {
  return std::apply(
      [](const auto&... field) {
        return std::vector<FieldDescriptor>{FieldDescriptor{
            field.name,
            &TypeOf<
                std::remove_cvref_t<decltype(std::declval<const T&>().*(field.pointer))>>()}...};
      },
      QuorinFieldList(static_cast<const T*>(nullptr)));
}

template <typename M>
struct MemberType;
template <typename C, typename M>
struct MemberType<M C::*> {
  using type = M;
};

template <HasNamedStructure T>
using StructureOf = std::remove_cv_t<
    typename MemberType<decltype(QuorinNamedStructure(static_cast<const T*>(nullptr)))>::type>;

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using elem = T;
};

template <typename T>
struct IsStdArray : std::false_type {};
template <typename T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {
  using elem = T;
  static constexpr std::size_t length = N;
};

template <typename T>
struct IsStdMap : std::false_type {};
template <typename K, typename V, typename C, typename A>
struct IsStdMap<std::map<K, V, C, A>> : std::true_type {
  using key_type = K;
  using mapped_type = V;
};

template <typename T>
struct IsComplex : std::false_type {};
template <typename T>
struct IsComplex<std::complex<T>> : std::true_type {};

template <typename T>
struct IsStdFunction : std::false_type {};
template <typename R, typename... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {
  using signature = R(A...);
};

template <typename T>
struct IsExpected : std::false_type {};
template <typename T, typename E>
struct IsExpected<std::expected<T, E>> : std::true_type {};

template <typename T>
struct IsTuple : std::false_type {};
template <typename... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};
template <typename A, typename B>
struct IsTuple<std::pair<A, B>> : std::true_type {};

// The result types of a callable returning R, in order: void gives none, a tuple or pair one
// per element, std::expected<T, E> gives T then E (std::expected<void, E> gives E alone).
template <typename R>
struct ResultTypes {
  static std::vector<const TypeDescriptor*> Get() { return {&TypeOf<R>()}; }
};
template <>
struct ResultTypes<void> {
  static std::vector<const TypeDescriptor*> Get() { return {}; }
};
template <typename... T>
struct ResultTypes<std::tuple<T...>> {
  static std::vector<const TypeDescriptor*> Get() { return {&TypeOf<T>()...}; }
};
template <typename A, typename B>
struct ResultTypes<std::pair<A, B>> {
  static std::vector<const TypeDescriptor*> Get() { return {&TypeOf<A>(), &TypeOf<B>()}; }
};
template <typename T, typename E>
struct ResultTypes<std::expected<T, E>> {
  static std::vector<const TypeDescriptor*> Get() {
    if constexpr (std::is_void_v<T>) {
      return {&TypeOf<E>()};
    } else {
      return {&TypeOf<T>(), &TypeOf<E>()};
    }
  }
};

template <typename Signature>
struct FunctionSignature;
template <typename R, typename... A>
struct FunctionSignature<R(A...)> {
  static TypeDescriptor Make() {
    return FuncOf({&TypeOf<A>()...}, ResultTypes<std::remove_cvref_t<R>>::Get());
  }
};
template <typename R, typename... A>
struct FunctionSignature<R(A...) noexcept> : FunctionSignature<R(A...)> {};

template <typename T>
TypeDescriptor MakeType() {
  if constexpr (HasNamedStructure<T>) {
    return NamedType(CompilerTypeName<T>(), TypeOf<StructureOf<T>>());
  } else if constexpr (std::is_same_v<T, bool>) {
    return BasicType(Kind::Bool, "bool", 1);
  } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char>) {
    return BasicType(Kind::Int8, "int8", 1);
  } else if constexpr (std::is_same_v<T, unsigned char> || std::is_same_v<T, char8_t>) {
    return BasicType(Kind::Uint8, "uint8", 1);
  } else if constexpr (std::is_same_v<T, short>) {
    return BasicType(Kind::Int16, "int16", sizeof(T));
  } else if constexpr (std::is_same_v<T, unsigned short> || std::is_same_v<T, char16_t>) {
    return BasicType(Kind::Uint16, "uint16", sizeof(T));
  } else if constexpr (std::is_same_v<T, int>) {
    return BasicType(Kind::Int, "int", sizeof(T));
  } else if constexpr (std::is_same_v<T, unsigned>) {
    return BasicType(Kind::Uint, "uint", sizeof(T));
  } else if constexpr (std::is_same_v<T, char32_t>) {
    return BasicType(Kind::Int32, "int32", sizeof(T));
  } else if constexpr (std::is_same_v<T, long> || std::is_same_v<T, long long>) {
    return BasicType(Kind::Int64, "int64", sizeof(T));
  } else if constexpr (std::is_same_v<T, unsigned long> || std::is_same_v<T, unsigned long long>) {
    return BasicType(Kind::Uint64, "uint64", sizeof(T));
  } else if constexpr (std::is_same_v<T, float>) {
    return BasicType(Kind::Float32, "float32", sizeof(T));
  } else if constexpr (std::is_same_v<T, double>) {
    return BasicType(Kind::Float64, "float64", sizeof(T));
  } else if constexpr (std::is_same_v<T, std::complex<float>>) {
    return BasicType(Kind::Complex64, "complex64", sizeof(T));
  } else if constexpr (std::is_same_v<T, std::complex<double>>) {
    return BasicType(Kind::Complex128, "complex128", sizeof(T));
  } else if constexpr (IsComplex<T>::value) {
    static_assert(kAlwaysFalse<T>, "quorin: only std::complex<float> and <double> can be bound");
  } else if constexpr (std::is_enum_v<T>) {
    return NamedType(CompilerTypeName<T>(), TypeOf<std::underlying_type_t<T>>());
  } else if constexpr (std::is_same_v<T, std::string>) {
    return BasicType(Kind::String, "string", 0);
  } else if constexpr (std::is_same_v<T, std::u32string>) {
    return SliceOf(TypeOf<char32_t>());
  } else if constexpr (std::is_same_v<T, Value>) {
    return AnyType();
  } else if constexpr (std::is_same_v<T, Error>) {
    return ErrorType();
  } else if constexpr (IsVector<T>::value) {
    return SliceOf(TypeOf<typename IsVector<T>::elem>());
  } else if constexpr (IsStdArray<T>::value) {
    return ArrayOf(TypeOf<typename IsStdArray<T>::elem>(), IsStdArray<T>::length);
  } else if constexpr (IsStdMap<T>::value) {
    return MapOf(TypeOf<typename IsStdMap<T>::key_type>(),
                 TypeOf<typename IsStdMap<T>::mapped_type>());
  } else if constexpr (IsStdFunction<T>::value) {
    return FunctionSignature<typename IsStdFunction<T>::signature>::Make();
  } else if constexpr (std::is_same_v<T, void*> || std::is_same_v<T, const void*>) {
    return BasicType(Kind::UnsafePointer, "unsafe.Pointer", sizeof(void*));
  } else if constexpr (std::is_pointer_v<T>) {
    return PointerTo(TypeOf<std::remove_cv_t<std::remove_pointer_t<T>>>());
  } else if constexpr (std::is_function_v<T>) {
    return FunctionSignature<T>::Make();
  } else if constexpr (IsExpected<T>::value || IsTuple<T>::value) {
    static_assert(kAlwaysFalse<T>,
                  "quorin: tuples and std::expected describe several results; they cannot be "
                  "parameters or list elements");
  } else if constexpr (std::is_class_v<T>) {
    TypeDescriptor record = RecordType(CompilerTypeName<T>());
    if constexpr (HasRecordFields<T>) record.fields = &RecordFields<T>;
    return record;
  } else {
    static_assert(kAlwaysFalse<T>, "quorin: this type cannot be bound");
  }
}

}  // namespace detail

template <typename T>
const TypeDescriptor& TypeOf() {
  using U = std::remove_cvref_t<T>;
  if constexpr (!std::is_same_v<U, T>) {
    return TypeOf<U>();
  } else {
    static const TypeDescriptor descriptor = detail::MakeType<T>();
    return descriptor;
  }
}

}  // namespace quorin::binding
