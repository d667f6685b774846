/*
 * Turns a request path into a relative file name by text work alone, with no look at the disk. The
 * query is cut, escapes are decoded, a directory path gets index.html, and then each segment is
 * checked. The checked string is the one returned, with no further decoding.
 */
#include "quorin/lib/files/request_path.h"

namespace quorin::files {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::expected<std::string, Error> FileOfRequestPath(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path.front() != '/')
    return std::unexpected(Error("the path is not absolute"));

  // Decoded before the segments are looked at, so that "%2e%2e" and "%2f" count as what they say.
  std::string decoded;
  decoded.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded += path[i];
      continue;
    }
    // In "/%2" the '%' is at 1 and 1 + 2 < 3 fails, so high is -1 and the escape is refused before
    // path[i + 2] is read.
    const int high = i + 2 < path.size() ? HexValue(path[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(path[i + 2]) : -1;
    if (low < 0) return std::unexpected(Error("the path holds a broken percent escape"));
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (decoded.find('\0') != std::string::npos)
    return std::unexpected(Error("the path holds a NUL"));
  if (decoded.find('\\') != std::string::npos) {
    return std::unexpected(Error("the path holds a backslash"));
  }

  std::string file = decoded.substr(1);
  if (file.empty() || file.back() == '/') file += "index.html";
  for (std::size_t start = 0; start <= file.size();) {
    const std::size_t end = std::min(file.find('/', start), file.size());
    const std::string_view segment = std::string_view(file).substr(start, end - start);
    if (segment.empty()) return std::unexpected(Error("the path holds an empty segment"));
    if (segment == "." || segment == "..") {
      return std::unexpected(Error("the path holds a '.' or '..' segment"));
    }
    // For "a/b" start goes 0, 2, 4; 4 > 3 ends the loop.
    start = end + 1;
  }
  return file;
}

}  // namespace quorin::files
