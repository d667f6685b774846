#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "quorin/lib/files/file_source.h"

namespace quorin::files {
namespace {

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The whole file in one allocation, read in large pieces: a file is not mapped, since a
// rebuild may cut it short while it is being sent, which would end the process. The file may
// also grow or shrink meanwhile: what is read is what there was.
std::optional<std::shared_ptr<std::string>> ReadWhole(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  auto bytes = std::make_shared<std::string>();
  // One more than its size, so that its end shows at once. The room is not filled before it is
  // read into: for a file of megabytes that would be a pass of its own.
  std::size_t more = static_cast<std::size_t>(info.st_size) + 1;
  bool ended = false, failed = false;
  while (!ended && !failed) {
    const std::size_t had = bytes->size();
    bytes->resize_and_overwrite(had + more, [&](char* data, std::size_t room) {
      std::size_t have = had;
      while (have < room) {
        const ssize_t n = read(fd, data + have, room - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          (n == 0 ? ended : failed) = true;
          break;
        }
        have += static_cast<std::size_t>(n);
      }
      return have;
    });
    more = 65536;  // it grew while being read: look for the rest
  }
  if (failed) return std::nullopt;
  return bytes;
}

class DirectorySource final : public FileSource {
 public:
  explicit DirectorySource(std::string root) : root_(std::move(root)) {}

  std::optional<FileBytes> Find(std::string_view file) const override {
    // Resolved at each request: the folder may be replaced by a rebuild while the window runs.
    const std::string root = RealPath(root_);
    if (root.empty()) return std::nullopt;
    const std::string real = RealPath(root + "/" + std::string(file));
    if (real.empty() || !real.starts_with(root + "/")) return std::nullopt;
    // Opened without waiting (a pipe would wait for a writer); ReadWhole refuses what is not a
    // regular file.
    const int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    auto bytes = ReadWhole(fd);
    close(fd);
    if (!bytes) return std::nullopt;
    return FileBytes{**bytes, std::move(*bytes)};
  }

 private:
  const std::string root_;
};

}  // namespace

std::unique_ptr<FileSource> NewDirectorySource(std::string root) {
  return std::make_unique<DirectorySource>(std::move(root));
}

}  // namespace quorin::files
