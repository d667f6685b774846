#include "quorin/lib/core/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace quorin {

double Value::as_number() const {
  switch (type()) {
    case Type::Int: return static_cast<double>(as_int());
    case Type::Uint: return static_cast<double>(as_uint());
    case Type::Double: return as_double();
    default: return 0;
  }
}

std::string Value::DecodedTypeName() const {
  switch (type()) {
    case Type::Null: return "<nil>";
    case Type::Bool: return "bool";
    case Type::Int: return "int64";
    case Type::Uint: return "uint64";
    case Type::Double: return "float64";
    case Type::String: return "string";
    case Type::List: return "[]interface {}";
    case Type::Map: return "map[string]interface {}";
    case Type::Record: return as_record().type_name;
    case Type::Opaque: return as_opaque().type_name;
  }
  return "";
}

std::string FormatDoubleText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  // Shortest round-trip digits in scientific form, then laid out like %g without a precision.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  const auto e_pos = sci.find('e');
  std::string mantissa = sci.substr(0, e_pos);
  const int exponent = std::stoi(sci.substr(e_pos + 1));
  bool negative = false;
  if (!mantissa.empty() && mantissa[0] == '-') {
    negative = true;
    mantissa.erase(0, 1);
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  std::string out = negative ? "-" : "";
  if (exponent < -4 || exponent >= 21) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += exp;
  } else if (exponent < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    const auto int_len = static_cast<std::size_t>(exponent + 1);
    if (digits.size() <= int_len) {
      out += digits + std::string(int_len - digits.size(), '0');
    } else {
      out += digits.substr(0, int_len) + "." + digits.substr(int_len);
    }
  }
  return out;
}

std::string Value::ToText() const {
  switch (type()) {
    case Type::Null: return "<nil>";
    case Type::Bool: return as_bool() ? "true" : "false";
    case Type::Int: return std::to_string(as_int());
    case Type::Uint: return std::to_string(as_uint());
    case Type::Double: return FormatDoubleText(as_double());
    case Type::String: return as_string();
    case Type::List: {
      std::string out = "[";
      bool first = true;
      for (const auto& v : as_list()) {
        if (!first) out += ' ';
        first = false;
        out += v.ToText();
      }
      return out + "]";
    }
    case Type::Map: {
      std::string out = "map[";
      bool first = true;
      for (const auto& [k, v] : as_map()) {
        if (!first) out += ' ';
        first = false;
        out += k + ":" + v.ToText();
      }
      return out + "]";
    }
    case Type::Record: {
      std::string out = "{";
      bool first = true;
      for (const auto& [k, v] : as_record().fields) {
        if (!first) out += ' ';
        first = false;
        out += v.ToText();
      }
      return out + "}";
    }
    case Type::Opaque: return as_opaque().type_name;
  }
  return "";
}

}  // namespace quorin
