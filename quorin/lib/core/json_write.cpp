// Writing JSON in quorin's exact form (see json.h).
#include "quorin/lib/core/json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "quorin/lib/core/utf8.h"

namespace quorin::json {
namespace {

// True for the ASCII bytes a JSON text carries as they are.
constexpr bool IsPlainASCII(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

// True when none of the 8 bytes at `p` needs a look: each is IsPlainASCII. Texts may be megabytes,
// and most of them is plain: eight bytes are tested at once with word arithmetic (each test below
// is exact for the whole word, though not for telling which byte matched).
bool PlainWord(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  const auto has_zero = [&](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  if (w & kHighs) return false;                               // a byte from 0x80
  if (((w - 0x20 * kOnes) & ~w & kHighs) != 0) return false;  // a byte below 0x20
  return !has_zero(w ^ ('"' * kOnes)) && !has_zero(w ^ ('\\' * kOnes)) &&
         !has_zero(w ^ ('&' * kOnes)) &&
         !has_zero((w ^ ('<' * kOnes)) & (0xFD * kOnes));  // '<' or '>', which differ in one bit
}

Error AppendAt(const Value& value, std::string& out, std::size_t depth);

// A list, map or record one level further in.
Error AppendContainer(const Value& value, std::string& out, std::size_t depth) {
  if (depth >= kMaxDepth) {
    return Error(Sprintf("json: unsupported value: nested deeper than %zu levels", kMaxDepth));
  }
  if (value.is_list()) {
    out += '[';
    bool first = true;
    for (const auto& item : value.as_list()) {
      if (!first) out += ',';
      first = false;
      if (auto err = AppendAt(item, out, depth + 1)) return err;
    }
    out += ']';
    return {};
  }
  out += '{';
  bool first = true;
  auto member = [&](const std::string& key, const Value& v) -> Error {
    if (!first) out += ',';
    first = false;
    AppendQuoted(key, out);
    out += ':';
    return AppendAt(v, out, depth + 1);
  };
  // A Map iterates in ascending key order already; a record keeps its field order.
  if (value.is_map()) {
    for (const auto& [key, v] : value.as_map())
      if (auto err = member(key, v)) return err;
  } else {
    for (const auto& [key, v] : value.as_record().fields)
      if (auto err = member(key, v)) return err;
  }
  out += '}';
  return {};
}

Error AppendAt(const Value& value, std::string& out, std::size_t depth) {
  switch (value.type()) {
    case Value::Type::Null: out += "null"; return {};
    case Value::Type::Bool: out += value.as_bool() ? "true" : "false"; return {};
    case Value::Type::Int: out += std::to_string(value.as_int()); return {};
    case Value::Type::Uint: out += std::to_string(value.as_uint()); return {};
    case Value::Type::Double: {
      const double d = value.as_double();
      if (!std::isfinite(d)) return Error("json: unsupported value: " + FormatDoubleText(d));
      out += FormatNumber(d);
      return {};
    }
    case Value::Type::String: AppendQuoted(value.as_string(), out); return {};
    case Value::Type::List:
    case Value::Type::Map:
    case Value::Type::Record: return AppendContainer(value, out, depth);
    case Value::Type::Opaque:
      return Error("json: unsupported type: " + value.as_opaque().type_name);
  }
  return {};
}

}  // namespace

Error Append(const Value& value, std::string& out) { return AppendAt(value, out, 0); }

std::expected<std::string, Error> Write(const Value& value) {
  std::string out;
  if (auto err = Append(value, out)) return std::unexpected(err);
  return out;
}

std::string Quote(std::string_view text) {
  std::string out;
  AppendQuoted(text, out);
  return out;
}

void AppendQuoted(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // Most text needs no escape: copy each run of it at once.
    std::size_t plain = i;
    while (plain + 8 <= text.size() && PlainWord(text.data() + plain)) plain += 8;
    while (plain < text.size() && IsPlainASCII(static_cast<unsigned char>(text[plain]))) ++plain;
    out.append(text.data() + i, plain - i);
    i = plain;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
          // Control characters, and the HTML specials so the text is safe inside a page's markup.
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
      }
      ++i;
      continue;
    }
    const auto [cp, len] = DecodeUTF8(text.substr(i));
    if (len == 0) {
      // Ill-formed UTF-8 cannot be carried by JSON text: each bad byte becomes U+FFFD.
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (cp == 0x2028 || cp == 0x2029) {
      // Line and paragraph separators end a line in older script engines.
      out += cp == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out += text.substr(i, len);
    }
    i += len;
  }
  out += '"';
}

std::string FormatNumber(double d) {
  if (!std::isfinite(d)) return FormatDoubleText(d);
  const double abs = std::fabs(d);
  const bool exponent_form = abs != 0 && (abs < 1e-6 || abs >= 1e21);
  char buf[64];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, d,
                    exponent_form ? std::chars_format::scientific : std::chars_format::fixed);
  std::string out(buf, res.ptr);
  if (exponent_form) {
    // "1e-07" -> "1e-7": no leading zero in a negative exponent.
    const auto n = out.size();
    if (n >= 4 && out[n - 4] == 'e' && out[n - 3] == '-' && out[n - 2] == '0') out.erase(n - 2, 1);
  }
  return out;
}

namespace {

// Both digits of a byte at once: every answer and event crosses to the page this way.
constexpr auto kHexPairs = [] {
  constexpr char kDigits[] = "0123456789abcdef";
  std::array<char, 512> pairs{};
  for (int b = 0; b < 256; ++b) {
    pairs[2 * b] = kDigits[b >> 4];
    pairs[2 * b + 1] = kDigits[b & 15];
  }
  return pairs;
}();

}  // namespace

std::string HexEncode(std::string_view bytes, std::size_t spare) {
  std::string out;
  out.reserve(bytes.size() * 2 + spare);
  out.resize_and_overwrite(bytes.size() * 2, [&](char* data, std::size_t size) {
    for (unsigned char c : bytes) {
      std::memcpy(data, &kHexPairs[2 * c], 2);
      data += 2;
    }
    return size;
  });
  return out;
}

}  // namespace quorin::json
