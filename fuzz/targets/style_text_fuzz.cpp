// The stylesheet escaper: any bytes up to the first NUL become ASCII text that sits inside a
// double-quoted script string; the count is exactly the room the output needs, and a smaller room
// is never overrun.
#include <cstring>
#include <string>

#include "fuzz/targets/fuzz_check.h"
#include "quorin/lib/renderer/webview/style_text.h"

using quorin::renderer::webview::escapeStyleText;

namespace {

constexpr char kDigits[] = "0123456789abcdef";

bool Escaped(unsigned char b) {
  return b < 0x20 || b == '<' || b == '>' || b == '\\' || b == '\'' || b == '"';
}

void Unit(std::string& out, unsigned u) {
  out +=
      {'\\',           'u', kDigits[(u >> 12) & 15], kDigits[(u >> 8) & 15], kDigits[(u >> 4) & 15],
       kDigits[u & 15]};
}

// The length of the well-formed UTF-8 sequence at s[i] (Unicode's table of well-formed byte
// sequences), or 0.
std::size_t SequenceLength(const std::string& s, std::size_t i) {
  auto at = [&](std::size_t k) {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
  };
  auto in = [](unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
  const unsigned char b0 = at(0);
  if (in(b0, 0xC2, 0xDF)) return in(at(1), 0x80, 0xBF) ? 2 : 0;
  if (b0 == 0xE0) return in(at(1), 0xA0, 0xBF) && in(at(2), 0x80, 0xBF) ? 3 : 0;
  if (in(b0, 0xE1, 0xEC) || in(b0, 0xEE, 0xEF))
    return in(at(1), 0x80, 0xBF) && in(at(2), 0x80, 0xBF) ? 3 : 0;
  if (b0 == 0xED) return in(at(1), 0x80, 0x9F) && in(at(2), 0x80, 0xBF) ? 3 : 0;
  if (b0 == 0xF0)
    return in(at(1), 0x90, 0xBF) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
  if (in(b0, 0xF1, 0xF3))
    return in(at(1), 0x80, 0xBF) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
  if (b0 == 0xF4)
    return in(at(1), 0x80, 0x8F) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string css(fuzz::Text(data, size));  // NUL-terminated; stops at an embedded NUL
  const std::string text = css.c_str();

  // ASCII specials as \xHH, other characters as UTF-16 units \uHHHH, each byte of an ill-formed
  // sequence as \ufffd.
  std::string reference;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (Escaped(b)) {
        reference += {'\\', 'x', kDigits[b >> 4], kDigits[b & 15]};
      } else {
        reference += static_cast<char>(b);
      }
      ++i;
      continue;
    }
    const std::size_t len = SequenceLength(text, i);
    if (len == 0) {
      Unit(reference, 0xFFFD);
      ++i;
      continue;
    }
    unsigned cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < len; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (cp < 0x10000) {
      Unit(reference, cp);
    } else {
      Unit(reference, 0xD800 + ((cp - 0x10000) >> 10));
      Unit(reference, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    i += len;
  }
  const std::size_t expected = reference.size() + 1;
  for (char c : reference)
    fuzz::Check(static_cast<unsigned char>(c) < 0x80, "escaped text is not ASCII", css);

  const std::size_t count = escapeStyleText(css.c_str(), nullptr, 0);
  fuzz::Check(count == expected, "count differs from the escaped length", css);

  // Exactly the counted room: the whole escaped text and its NUL.
  std::string out(count + 16, '#');
  const std::size_t written = escapeStyleText(css.c_str(), out.data(), count);
  fuzz::Check(written == count, "writing returns another count", css);
  fuzz::Check(std::string_view(out.c_str()) == reference, "escaped text differs", css);
  for (std::size_t i = count; i < out.size(); ++i)
    fuzz::Check(out[i] == '#', "wrote past the room", css);

  // A smaller room (as a bounded caller might give) must stay inside it.
  if (count > 1) {
    const std::size_t room = 1 + (size > 0 ? data[0] % count : 0);
    std::string small(room + 16, '#');
    escapeStyleText(css.c_str(), small.data(), room);
    for (std::size_t i = room; i < small.size(); ++i) {
      fuzz::Check(small[i] == '#', "wrote past a smaller room", css);
    }
  }

  const std::string script = quorin::renderer::webview::styleScript(css.c_str());
  fuzz::Check(script.find(reference) != std::string::npos, "script lacks the escaped text", css);
  return 0;
}
