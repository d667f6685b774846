// The application's files as the page asks for them: any request path is refused or names a file
// that stays inside the folder (no "." or ".." segment, no empty one, no NUL, no backslash, not
// absolute); any Range header gives bytes within the file; any policy text is rewritten. The input: a path, then optionally a NUL and a Range header.
#include <string>

#include "fuzz/targets/fuzz_check.h"
#include "quorin/lib/files/byte_range.h"
#include "quorin/lib/files/content_security_policy.h"
#include "quorin/lib/files/request_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::Text(data, size);
  const std::size_t nul = input.find('\0');
  const std::string_view path = input.substr(0, nul);
  const std::string_view range =
      nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  if (const auto file = quorin::files::FileOfRequestPath(path)) {
    fuzz::Check(!file->empty() && file->front() != '/', "an absolute or empty file", *file);
    fuzz::Check(file->find('\0') == std::string::npos, "a NUL in the file", *file);
    fuzz::Check(file->find('\\') == std::string::npos, "a backslash in the file", *file);
    for (const std::string& segment : fuzz::Split(*file, '/')) {
      fuzz::Check(!segment.empty() && segment != "." && segment != "..",
                  "a segment leaving the folder", *file);
    }
  }

  for (const std::uint64_t length : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1000}}) {
    const auto r = quorin::files::RangeOf(range, length);
    if (r.kind == quorin::files::ByteRange::Kind::Part) {
      fuzz::Check(r.first <= r.last && r.last < length, "a range outside the file", range);
    }
  }

  // Any text as a policy is rewritten without a fault (the sanitizers watch this one).
  (void)quorin::files::WithNonce(path, "N");
  return 0;
}
