// JSON reading: the fast path must read every text exactly as the tokenizer alone does, value and
// error alike, in both forms (the first value of a text, and a text that is one value); and what
// reads writes to a text that reads back the same.
#include <string>

#include "fuzz/targets/fuzz_check.h"
#include "quorin/lib/core/json.h"
#include "quorin/lib/core/json_fast_read.h"

namespace {

namespace json = quorin::json;

// Values compare as written: -0 and 0 are equal doubles but different texts.
std::string Written(const quorin::Value& value) {
  auto text = json::Write(value);
  fuzz::Check(text.has_value(), "a value read cannot be written");
  return *text;
}

void Compare(std::string_view text, bool whole_text) {
  const auto got = whole_text ? json::ReadAll(text) : json::Read(text);
  const auto want = json::ReadByTokenizer(text, whole_text);
  fuzz::Check(got.has_value() == want.has_value(), "fast path accepts differently", text);
  if (!got) {
    fuzz::Check(got.error().message() == want.error().message(),
                "fast path words the error differently", text);
    return;
  }
  fuzz::Check(*got == *want, "fast path reads a different value", text);
  const std::string written = Written(*got);
  fuzz::Check(written == Written(*want), "fast path reads a different number sign", text);
  const auto again = json::ReadAll(written);
  // As a value: "-0" is written for a negative zero and read, like every integer, as 0.
  fuzz::Check(again.has_value() && *again == *got, "written text does not read back", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  Compare(text, /*whole_text=*/false);
  Compare(text, /*whole_text=*/true);
  return 0;
}
