/*
 * Converts values whose target type is known only at run time, by switching on the type of a
 * prototype value. DecodeLike sends null to ZeroLike and scalars through FromValue, so both follow
 * the same number rules as the typed stores.
 */
#include "quorin/runtime/convert.h"

namespace quorin::runtime {

namespace detail {

Error CannotConvert(const Value& from, const std::string& to_type) {
  return Errorf("value of type %s cannot be converted to type %s", from.DecodedTypeName().c_str(),
                to_type.c_str());
}

Error HasFraction(const Value& from, const std::string& to_type) {
  return Errorf("value %s has a fraction and cannot be converted to type %s", from.ToText().c_str(),
                to_type.c_str());
}

}  // namespace detail

namespace {

// Wraps a typed result back into a Value and passes an error on unchanged.
template <typename T>
std::expected<Value, Error> Lift(std::expected<T, Error> typed) {
  if (!typed) return std::unexpected(typed.error());
  return Value(std::move(*typed));
}

}  // namespace

std::string DynamicTypeName(const Value& prototype) {
  return prototype.is_null() ? "interface {}" : prototype.DecodedTypeName();
}

Value ZeroLike(const Value& prototype) {
  switch (prototype.type()) {
    case Value::Type::Null: return Value();
    case Value::Type::Bool: return Value(false);
    case Value::Type::Int: return Value(std::int64_t{0});
    case Value::Type::Uint: return Value(std::uint64_t{0});
    case Value::Type::Double: return Value(0.0);
    case Value::Type::String: return Value(std::string());
    case Value::Type::List: return Value(List{});
    case Value::Type::Map: return Value(Map{});
    case Value::Type::Record: {
      // The type name and field order are kept and each field is zeroed in turn, so {X: 3, Name:
      // "a"} becomes {X: 0, Name: ""}.
      RecordValue zero{prototype.as_record().type_name, {}};
      for (const auto& [name, field] : prototype.as_record().fields)
        zero.fields.emplace_back(name, ZeroLike(field));
      return Value(std::move(zero));
    }
    case Value::Type::Opaque: return prototype;
  }
  return Value();
}

std::expected<Value, Error> DecodeLike(const Value& decoded, const Value& prototype) {
  // This must come before the switch: a record prototype accepts null, though the switch refuses
  // everything else for it.
  if (decoded.is_null()) return ZeroLike(prototype);
  switch (prototype.type()) {
    case Value::Type::Null: return decoded;
    case Value::Type::Bool: return Lift(FromValue<bool>(decoded));
    // With an Int prototype the double 4.0 becomes the integer 4, and 4.5 is an error.
    case Value::Type::Int: return Lift(FromValue<std::int64_t>(decoded));
    case Value::Type::Uint: return Lift(FromValue<std::uint64_t>(decoded));
    case Value::Type::Double: return Lift(FromValue<double>(decoded));
    case Value::Type::String: return Lift(FromValue<std::string>(decoded));
    case Value::Type::List:
      // The list is returned whole; its elements are not compared with those of the prototype.
      if (decoded.is_list()) return decoded;
      break;
    case Value::Type::Map:
      if (decoded.is_map()) return decoded;
      break;
    case Value::Type::Record:
    case Value::Type::Opaque: break;
  }
  return std::unexpected(detail::CannotConvert(decoded, DynamicTypeName(prototype)));
}

}  // namespace quorin::runtime
