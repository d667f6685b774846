// The colour parser: any text either parses or fails with the one fixed message; what parses has
// the shape the parser promises.
#include <string>

#include "fuzz/targets/fuzz_check.h"
#include "quorin/lib/renderer/colour.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  const auto colour = quorin::renderer::ParseColour(text);
  if (!colour) {
    fuzz::Check(colour.error().message() == "Parsing of color failed, Bad Color",
                "unexpected error text", colour.error().message());
    return 0;
  }
  fuzz::Check(text.size() >= 4, "accepted a text shorter than 4 characters", text);
  const char first = text.front();
  fuzz::Check(first == '#' || first == 'r' || first == 'R', "accepted an unknown form", text);
  if (first == '#') fuzz::Check(colour->alpha == 255, "hexadecimal colour with alpha", text);
  // The same text parses the same way every time (no hidden state).
  const auto again = quorin::renderer::ParseColour(text);
  fuzz::Check(again && *again == *colour, "parsing is not repeatable", text);
  return 0;
}
