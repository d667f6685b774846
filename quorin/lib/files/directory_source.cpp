#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "quorin/lib/files/file_source.h"

namespace quorin::files {
namespace {

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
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
    struct stat info {};
    if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::ifstream in(real, std::ios::binary);
    if (!in) return std::nullopt;
    auto bytes = std::make_shared<std::string>(std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>());
    return FileBytes{*bytes, bytes};
  }

 private:
  const std::string root_;
};

}  // namespace

std::unique_ptr<FileSource> NewDirectorySource(std::string root) {
  return std::make_unique<DirectorySource>(std::move(root));
}

}  // namespace quorin::files
