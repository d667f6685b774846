// The stylesheet escaper: any bytes up to the first NUL become text that sits inside a
// double-quoted script string; the count is exactly the room the output needs, and a smaller room
// is never overrun.
#include <cstring>
#include <string>

#include "fuzz/targets/fuzz_check.h"
#include "quorin/lib/renderer/webview/style_text.h"

using quorin::renderer::webview::escapeStyleText;

namespace {

bool Escaped(unsigned char b) {
  return b < 0x20 || b > 0x7f || b == '<' || b == '>' || b == '\\' || b == '\'' || b == '"';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string css(fuzz::Text(data, size));  // NUL-terminated; stops at an embedded NUL
  const std::size_t plain = std::strlen(css.c_str());

  std::size_t expected = 1;
  std::string reference;
  for (std::size_t i = 0; i < plain; ++i) {
    const auto b = static_cast<unsigned char>(css[i]);
    if (Escaped(b)) {
      static constexpr char kDigits[] = "0123456789abcdef";
      reference += {'\\', 'x', kDigits[b >> 4], kDigits[b & 15]};
      expected += 4;
    } else {
      reference += static_cast<char>(b);
      expected += 1;
    }
  }

  const std::size_t count = escapeStyleText(css.c_str(), nullptr, 0);
  fuzz::Check(count == expected, "count differs from the escaped length", css);

  // Exactly the counted room: the whole escaped text and its NUL.
  std::string out(count + 16, '#');
  const std::size_t written = escapeStyleText(css.c_str(), out.data(), count);
  fuzz::Check(written == count, "writing returns another count", css);
  fuzz::Check(std::string_view(out.c_str()) == reference, "escaped text differs", css);
  for (std::size_t i = count; i < out.size(); ++i) fuzz::Check(out[i] == '#', "wrote past the room", css);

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
