#pragma once
// The one byte range of a Range request header ("bytes=0-99", "bytes=100-", "bytes=-100"), as
// media elements send when they seek.

#include <cstdint>
#include <string_view>

namespace quorin::files {

struct ByteRange {
  enum class Kind {
    Whole,          // no header, or one that is not a single byte range: the whole file (200)
    Part,           // first..last, inclusive (206)
    Unsatisfiable,  // starts past the end (416)
  };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// `header` is the Range header's value (empty when absent); `size` the file's length. Several
// ranges in one header are answered with the whole file, which the protocol allows.
ByteRange RangeOf(std::string_view header, std::uint64_t size);

}  // namespace quorin::files
