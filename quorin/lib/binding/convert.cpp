#include "quorin/lib/binding/convert.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace quorin::binding {
namespace {

std::string CannotConvert(const TypeDescriptor& type, const Value& decoded) {
  return "value of type " + decoded.DecodedTypeName() + " cannot be converted to type " +
         type.full_name;
}

std::string Overflows(const TypeDescriptor& type, const Value& decoded) {
  return "value " + decoded.ToText() + " overflows type " + type.full_name;
}

std::size_t IntegerBits(const TypeDescriptor& type) { return type.size == 0 ? 64 : type.size * 8; }

std::expected<Value, std::string> ToInteger(const TypeDescriptor& type, const Value& decoded) {
  const std::size_t bits = IntegerBits(type);
  if (IsSignedInteger(type.kind)) {
    const std::int64_t max =
        bits >= 64 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t{1} << (bits - 1)) - 1;
    const std::int64_t min = -max - 1;
    switch (decoded.type()) {
      case Value::Type::Int:
        if (decoded.as_int() < min || decoded.as_int() > max) break;
        return Value(decoded.as_int());
      case Value::Type::Uint:
        if (decoded.as_uint() > static_cast<std::uint64_t>(max)) break;
        return Value(static_cast<std::int64_t>(decoded.as_uint()));
      default: {
        const double truncated = std::trunc(decoded.as_number());
        // 2^(bits-1) is exact as a double; max itself may not be.
        const double limit = std::ldexp(1.0, static_cast<int>(bits) - 1);
        if (std::isnan(truncated) || truncated < -limit || truncated >= limit) break;
        return Value(static_cast<std::int64_t>(truncated));
      }
    }
    return std::unexpected(Overflows(type, decoded));
  }
  const std::uint64_t max =
      bits >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
  switch (decoded.type()) {
    case Value::Type::Int:
      if (decoded.as_int() < 0 || static_cast<std::uint64_t>(decoded.as_int()) > max) break;
      return Value(static_cast<std::uint64_t>(decoded.as_int()));
    case Value::Type::Uint:
      if (decoded.as_uint() > max) break;
      return Value(decoded.as_uint());
    default: {
      const double truncated = std::trunc(decoded.as_number());
      const double limit = std::ldexp(1.0, static_cast<int>(bits));
      if (std::isnan(truncated) || truncated < 0 || truncated >= limit) break;
      return Value(static_cast<std::uint64_t>(truncated));
    }
  }
  return std::unexpected(Overflows(type, decoded));
}

std::expected<Value, std::string> ToFloat(const TypeDescriptor& type, const Value& decoded) {
  const double number = decoded.as_number();
  if (type.kind == Kind::Float64) return Value(number);
  // Halfway between the largest float32 and the next power of two already rounds to infinity.
  const double overflow = std::ldexp(2.0 - std::ldexp(1.0, -24), 127);
  // The limit is 2^128 - 2^103; magnitudes between the largest float32 and it pass and round down
  // to that largest value.
  if (std::fabs(number) >= overflow) return std::unexpected(Overflows(type, decoded));
  return Value(static_cast<double>(static_cast<float>(number)));
}

// UTF-8 to code points; each byte of an invalid sequence gives U+FFFD.
List CodePoints(const std::string& text) {
  List out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    std::uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    // The bounds test comes first, so a sequence cut off at the end of the text never reads past
    // it.
    auto cont = [&](std::size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xDF && cont(1)) {
      cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
      const std::uint32_t v = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      // Rejects overlong forms and surrogates. cp and len then keep their defaults, so ED A0 80
      // (0xD800) gives three U+FFFD, one for each byte.
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
        cp = v;
        len = 3;
      }
    } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
      const std::uint32_t v = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) |
                              ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
      if (v >= 0x10000 && v <= 0x10FFFF) {
        cp = v;
        len = 4;
      }
    }
    out.emplace_back(static_cast<std::int64_t>(cp));
    i += len;
  }
  return out;
}

List Bytes(const std::string& text) {
  List out;
  out.reserve(text.size());
  // Unsigned here but signed in CodePoints, in line with the element types uint8 and int32.
  for (unsigned char c : text) out.emplace_back(static_cast<std::uint64_t>(c));
  return out;
}

bool IsAnyValue(const TypeDescriptor* type) {
  return type != nullptr && type->kind == Kind::Interface && !type->has_methods;
}

}  // namespace

bool AcceptsNull(Kind kind) {
  switch (kind) {
    case Kind::Chan:
    case Kind::Func:
    case Kind::Interface:
    case Kind::Map:
    case Kind::Ptr:
    case Kind::Slice: return true;
    default: return false;
  }
}

std::expected<Value, std::string> ConvertArgument(const TypeDescriptor& type, Value decoded) {
  if (IsInteger(type.kind) && decoded.is_number()) return ToInteger(type, decoded);
  if (IsFloat(type.kind) && decoded.is_number()) return ToFloat(type, decoded);
  if (type.kind == Kind::String && decoded.is_string()) return decoded;
  if (type.kind == Kind::Bool && decoded.is_bool()) return decoded;
  if (type.kind == Kind::Slice && type.elem != nullptr && decoded.is_string()) {
    if (type.elem->full_name == "uint8") return Value(Bytes(decoded.as_string()));
    if (type.elem->full_name == "int32") return Value(CodePoints(decoded.as_string()));
  }
  if (type.kind == Kind::Slice && IsAnyValue(type.elem) && decoded.is_list()) return decoded;
  if (type.kind == Kind::Map && type.key != nullptr && type.key->kind == Kind::String &&
      IsAnyValue(type.elem) && decoded.is_map()) {
    return decoded;
  }
  // Comes after the specific rules: a parameter of any type takes whatever is left, numbers and
  // lists included.
  if (IsAnyValue(&type)) return decoded;
  return std::unexpected(CannotConvert(type, decoded));
}

}  // namespace quorin::binding
