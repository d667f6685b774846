#include "quorin/lib/core/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace quorin {
namespace {

// How many levels a copy or a destruction recurses before it leaves the deeper parts to a loop
// in its outermost call: a few dozen frames on any stack.
constexpr int kRecursionLevels = 48;

// The loop's work, one list per thread: values to destroy, and copies to fill in (placeholders
// made null, with the value each is to copy). Plain members, so that taking them costs nothing.
struct Destroying {
  int depth = 0;
  std::vector<Value>* later = nullptr;
};
struct Copying {
  int depth = 0;
  std::vector<std::pair<const Value*, Value*>>* later = nullptr;
};
thread_local Destroying destroying;
thread_local Copying copying;

// One more level for the duration of a scope, also when the scope is left by an exception.
template <typename State>
struct Level {
  explicit Level(State& s) : state(s) { ++state.depth; }
  ~Level() { --state.depth; }
  State& state;
};

}  // namespace

bool Value::has_elements() const {
  switch (type()) {
    case Type::List: return !as_list().empty();
    case Type::Map: return !as_map().empty();
    case Type::Record: return !as_record().fields.empty();
    default: return false;
  }
}

Value::Value(const Value& other) {
  if (!other.has_elements()) {
    data_ = other.data_;
    return;
  }
  if (copying.later != nullptr) {
    if (copying.depth >= kRecursionLevels) {
      // Stays null until the outermost copy comes to it. Containers are built in place and their
      // elements never move (a moved container keeps its buffer or its nodes), so the address
      // holds until then.
      copying.later->emplace_back(&other, this);
      return;
    }
    Level level(copying);
    data_ = other.data_;
    return;
  }
  std::vector<std::pair<const Value*, Value*>> later;
  copying.later = &later;
  struct Reset {
    ~Reset() { copying.later = nullptr; }
  } reset;
  Level level(copying);
  data_ = other.data_;
  while (!later.empty()) {
    auto [from, to] = later.back();
    later.pop_back();
    to->data_ = from->data_;
  }
}

Value& Value::operator=(const Value& other) {
  if (this != &other) *this = Value(other);
  return *this;
}

Value::~Value() {
  // Also what a move leaves behind: an empty container, whose destruction is no work at all (and
  // must add none to the loop's list, which may be reallocating just then).
  if (!has_elements()) return;
  if (destroying.later != nullptr) {
    if (destroying.depth >= kRecursionLevels) {
      // Left to the outermost destruction, which has the room.
      destroying.later->push_back(std::move(*this));
      return;
    }
    Level level(destroying);
    data_ = std::monostate();
    return;
  }
  std::vector<Value> later;
  destroying.later = &later;
  {
    Level level(destroying);
    data_ = std::monostate();
    while (!later.empty()) {
      Value next = std::move(later.back());
      later.pop_back();
      next.data_ = std::monostate();
    }
  }
  destroying.later = nullptr;
}

double Value::ShortestDouble(float f) {
  if (!std::isfinite(f)) return static_cast<double>(f);
  char buf[32];
  // Scientific, for the fewest significant digits: plain form would give the exact value of a
  // large float (33567832 rather than 33567830, which reads back as the same float).
  const auto written = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  double d = 0;
  const auto read = std::from_chars(buf, written.ptr, d);
  // The float's shortest digits read as a double round back to the float; should a double
  // rounding ever say otherwise, the float's exact value is the safe choice.
  if (read.ec != std::errc() || static_cast<float>(d) != f) return static_cast<double>(f);
  return d;
}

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
  std::string out;
  appendText(out, 0);
  return out;
}

void Value::appendText(std::string& out, std::size_t depth) const {
  if (is_container() && depth >= kMaxDepth) {
    out += "...";  // deeper than anything read or written; enough to tell what it was
    return;
  }
  switch (type()) {
    case Type::Null: out += "<nil>"; return;
    case Type::Bool: out += as_bool() ? "true" : "false"; return;
    case Type::Int: out += std::to_string(as_int()); return;
    case Type::Uint: out += std::to_string(as_uint()); return;
    case Type::Double: out += FormatDoubleText(as_double()); return;
    case Type::String: out += as_string(); return;
    case Type::List: {
      out += '[';
      bool first = true;
      for (const auto& v : as_list()) {
        if (!first) out += ' ';
        first = false;
        v.appendText(out, depth + 1);
      }
      out += ']';
      return;
    }
    case Type::Map: {
      out += "map[";
      bool first = true;
      for (const auto& [k, v] : as_map()) {
        if (!first) out += ' ';
        first = false;
        out += k;
        out += ':';
        v.appendText(out, depth + 1);
      }
      out += ']';
      return;
    }
    case Type::Record: {
      out += '{';
      bool first = true;
      for (const auto& [k, v] : as_record().fields) {
        if (!first) out += ' ';
        first = false;
        v.appendText(out, depth + 1);
      }
      out += '}';
      return;
    }
    case Type::Opaque: out += as_opaque().type_name; return;
  }
}

}  // namespace quorin
