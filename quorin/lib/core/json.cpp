// Placeholder until the JSON layer lands.
#include "quorin/lib/core/json.h"
namespace quorin::json {
std::expected<Value, Error> Read(std::string_view) { return std::unexpected(Error("not implemented")); }
std::expected<std::string, Error> Write(const Value&) { return std::unexpected(Error("not implemented")); }
std::string Quote(std::string_view t) { return "\"" + std::string(t) + "\""; }
std::string FormatNumber(double d) { return FormatDoubleText(d); }
std::string HexEncode(std::string_view bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  // Unsigned bytes keep the index from going negative above 0x7f. The high four bits come first:
  // 0x2f picks kDigits[2] and kDigits[15], giving "2f".
  for (unsigned char c : bytes) { out += kDigits[c >> 4]; out += kDigits[c & 15]; }
  return out;
}
}  // namespace quorin::json
