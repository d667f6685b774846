#pragma once
// Lines of standard input for a probe's command thread, read from the file descriptor itself.
// A thread waiting in std::cin (or any stdio read) holds the stream's lock, and newer C libraries
// (glibc 2.41, Debian 13) take every stream's lock when the process exits: the exit would wait for
// that read for ever, and the probe never end.

#include <unistd.h>

#include <cerrno>
#include <string>

namespace quorin_tests {

class StdinLines {
 public:
  // The next line without its line end; false at the end of input.
  bool Next(std::string& line) {
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return true;
      }
      char chunk[4096];
      const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (buffer_.empty()) return false;
        line.swap(buffer_);  // a last line without its line end
        buffer_.clear();
        return true;
      }
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  std::string buffer_;
};

}  // namespace quorin_tests
