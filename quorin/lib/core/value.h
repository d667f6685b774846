#pragma once
// Value: the "any value" that crosses component boundaries (event data, call results, log fields).
// It has the shapes of JSON (null, bool, number, text, list, map) plus records, which keep their
// fields in declaration order, and opaque values, which have no JSON form (a function, a channel, a
// complex number) so that encoding them fails as it must.
//
// Nesting: copying and destroying a Value recurse only a few dozen levels, however deeply it is
// nested (the deeper parts are done in a loop), so no nesting exhausts a thread's stack there.
// What walks a value otherwise (the JSON reader and writer, the text form) stops at kMaxDepth.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "quorin/lib/core/error.h"

namespace quorin {

// The deepest nesting of lists, maps and records that the JSON reader accepts and the writer
// writes; the text form cuts deeper parts short. Low enough that walking it fits a 1 MiB stack.
inline constexpr std::size_t kMaxDepth = 1000;

class Value;
using List = std::vector<Value>;
using Map = std::map<std::string, Value>;
// Fields of a record, in declaration order.
using Record = std::vector<std::pair<std::string, Value>>;
// A value without JSON form; `type_name` says what it was ("func()", "chan int", "complex128").
struct Opaque {
  std::string type_name;
  friend bool operator==(const Opaque&, const Opaque&) = default;
};
// A record value with the record's type name (for the default text form).
struct RecordValue {
  std::string type_name;
  Record fields;
  // Defined after Value: comparing the fields needs Value complete.
  friend bool operator==(const RecordValue& a, const RecordValue& b);
};

class Value {
 public:
  enum class Type { Null, Bool, Int, Uint, Double, String, List, Map, Record, Opaque };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>) Value(T i)
      : data_(static_cast<std::int64_t>(i)) {}
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>) Value(T u)
      : data_(static_cast<std::uint64_t>(u)) {}
  Value(double d) : data_(d) {}
  // The double nearest to the float's shortest decimal form, so that 0.1f is written as 0.1 and
  // reads back as the same float, rather than as 0.10000000149011612.
  Value(float f) : data_(ShortestDouble(f)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(List l) : data_(std::move(l)) {}
  Value(Map m) : data_(std::move(m)) {}
  Value(RecordValue r) : data_(std::move(r)) {}
  Value(Opaque o) : data_(std::move(o)) {}
  // An error is carried by its message.
  Value(const Error& e) : data_(e.message()) {}

  // Deep values are copied and destroyed level by level in a loop below a few dozen levels.
  Value(const Value& other);
  Value(Value&& other) = default;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) = default;
  ~Value();

  Type type() const { return static_cast<Type>(data_.index()); }
  bool is_null() const { return type() == Type::Null; }
  bool is_bool() const { return type() == Type::Bool; }
  bool is_number() const {
    return type() == Type::Int || type() == Type::Uint || type() == Type::Double;
  }
  bool is_string() const { return type() == Type::String; }
  bool is_list() const { return type() == Type::List; }
  bool is_map() const { return type() == Type::Map; }

  bool as_bool() const { return std::get<bool>(data_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(data_); }
  std::uint64_t as_uint() const { return std::get<std::uint64_t>(data_); }
  double as_double() const { return std::get<double>(data_); }
  // Any number as a double.
  double as_number() const;
  const std::string& as_string() const { return std::get<std::string>(data_); }
  std::string& as_string() { return std::get<std::string>(data_); }
  const List& as_list() const { return std::get<List>(data_); }
  List& as_list() { return std::get<List>(data_); }
  const Map& as_map() const { return std::get<Map>(data_); }
  Map& as_map() { return std::get<Map>(data_); }
  const RecordValue& as_record() const { return std::get<RecordValue>(data_); }
  const Opaque& as_opaque() const { return std::get<Opaque>(data_); }

  // The name of the value's type as decoded JSON calls it: "float64", "string", "bool",
  // "[]interface {}", "map[string]interface {}", or "<nil>" for null.
  std::string DecodedTypeName() const;

  // The default text form used in log lines: numbers in decimal, null as "<nil>", lists as
  // "[a b]", maps as "map[k:v]" in key order, records as "{a b}".
  std::string ToText() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  bool is_container() const {
    return type() == Type::List || type() == Type::Map || type() == Type::Record;
  }
  // A list, map or record with something in it: the only values whose copy or destruction walks.
  bool has_elements() const;
  void appendText(std::string& out, std::size_t depth) const;
  static double ShortestDouble(float f);

  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, List, Map,
               RecordValue, Opaque>
      data_;
};

// Containers grow by moving their elements, never by copying them.
static_assert(std::is_nothrow_move_constructible_v<Value>);

inline bool operator==(const RecordValue& a, const RecordValue& b) {
  return a.type_name == b.type_name && a.fields == b.fields;
}

// Formats a double the way Go's %v does: shortest round-trip digits, exponent form when the
// decimal exponent is below -4 or at least 21 ("1e+21", "1e-05", "0.0001", "123456789").
std::string FormatDoubleText(double d);

}  // namespace quorin
