/*
 * Parses a colour text in one pass, without backtracking. ParseColour lower-cases a copy and
 * chooses by prefix between parseHex and parseFunction; the latter moves a Reader through the
 * components, and channel scales each to a byte. Both forms report malformed text with the same
 * error. The views point into ParseColour's local copy, so none may be kept beyond the call.
 */
#include "quorin/lib/renderer/colour.h"

#include <cctype>
#include <optional>
#include <string>

namespace quorin::renderer {
namespace {

Error badColour() { return Error("Parsing of color failed, Bad Color"); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // Upper-case digits end here as well; ParseColour has lowered them beforehand.
  return -1;
}

// A small cursor over the lower-cased text.
struct Reader {
  std::string_view s;
  std::size_t at = 0;

  void blanks() {
    while (at < s.size() && s[at] == ' ') ++at;
  }
  bool take(char c) {
    if (at < s.size() && s[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  bool done() const { return at == s.size(); }

  // 0 to 255 without leading zeros; sets `percent` when followed by "%".
  std::optional<int> component(bool& percent) {
    blanks();
    std::size_t start = at;
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) ++at;
    std::size_t digits = at - start;
    // At most three digits also keeps std::stoi within range. "0" passes, "007" does not.
    if (digits == 0 || digits > 3 || (digits > 1 && s[start] == '0')) return std::nullopt;
    int value = std::stoi(std::string(s.substr(start, digits)));
    // Applies to percentages too: "255%" is accepted and saturates later, "256%" is refused.
    if (value > 255) return std::nullopt;
    // The sign must follow the digits directly; in "50 %" it is left unread and the caller's next
    // take fails.
    percent = take('%');
    blanks();
    return value;
  }

  // 0, 1, or 0. followed by digits.
  std::optional<double> alpha() {
    blanks();
    std::size_t start = at;
    if (take('1')) {
      // Nothing may follow the 1 but blanks: "1.0" stops at the dot, where parseFunction expects
      // the closing parenthesis.
      blanks();
      return 1.0;
    }
    if (!take('0')) return std::nullopt;
    if (take('.')) {
      std::size_t digits = at;
      while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) ++at;
      // "0." without digits is refused.
      if (at == digits) return std::nullopt;
    }
    double value = std::stod(std::string(s.substr(start, at - start)));
    blanks();
    return value;
  }
};

// A percentage p becomes the whole part of p / 100 * 255 + 0.5; above 100 it saturates.
std::uint8_t channel(int value, bool percent) {
  if (!percent) return static_cast<std::uint8_t>(value);
  if (value >= 100) return 255;
  // 50% gives 127.5 + 0.5 = 128.
  return static_cast<std::uint8_t>(value / 100.0 * 255.0 + 0.5);
}

std::expected<RGBA, Error> parseHex(std::string_view digits) {
  // Also keeps the index within v, which holds six digits.
  if (digits.size() != 3 && digits.size() != 6) return std::unexpected(badColour());
  int v[6];
  for (std::size_t i = 0; i < digits.size(); ++i) {
    v[i] = hexDigit(digits[i]);
    if (v[i] < 0) return std::unexpected(badColour());
  }
  if (digits.size() == 3) {
    // Times 17 doubles the digit: a is 10, and 10 * 17 = 170 = 0xaa.
    return RGBA{static_cast<std::uint8_t>(v[0] * 17), static_cast<std::uint8_t>(v[1] * 17),
                static_cast<std::uint8_t>(v[2] * 17), 255};
  }
  return RGBA{static_cast<std::uint8_t>(v[0] * 16 + v[1]),
              static_cast<std::uint8_t>(v[2] * 16 + v[3]),
              static_cast<std::uint8_t>(v[4] * 16 + v[5]), 255};
}

std::expected<RGBA, Error> parseFunction(Reader r, bool withAlpha) {
  bool percent[3];
  std::optional<int> c[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = r.component(percent[i]);
    if (!c[i]) return std::unexpected(badColour());
    if (i < 2 && !r.take(',')) return std::unexpected(badColour());
  }
  // Checked only once all three are known; "rgb(10%, 20, 30%)" fails here.
  if (percent[0] != percent[1] || percent[1] != percent[2]) return std::unexpected(badColour());
  double alpha = 1.0;
  if (withAlpha) {
    if (!r.take(',')) return std::unexpected(badColour());
    auto a = r.alpha();
    if (!a) return std::unexpected(badColour());
    alpha = *a;
  }
  // Nothing may follow the parenthesis, not even a blank.
  if (!r.take(')') || !r.done()) return std::unexpected(badColour());
  return RGBA{channel(*c[0], percent[0]), channel(*c[1], percent[1]), channel(*c[2], percent[2]),
              static_cast<std::uint8_t>(255.0 * alpha)};
}

}  // namespace

std::expected<RGBA, Error> ParseColour(std::string_view text) {
  // The shortest valid text is "#abc"; this also makes front() valid below.
  if (text.size() < 4) return std::unexpected(badColour());
  std::string lower(text);
  // The cast matters because std::tolower is undefined for negative char values.
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string_view s = lower;
  if (s.front() == '#') return parseHex(s.substr(1));
  // The offsets 5 and 4 start the cursor just past the parenthesis. Blanks before the name or
  // before the parenthesis match no prefix and fail.
  if (s.starts_with("rgba(")) return parseFunction(Reader{s, 5}, true);
  if (s.starts_with("rgb(")) return parseFunction(Reader{s, 4}, false);
  return std::unexpected(badColour());
}

}  // namespace quorin::renderer
