/*
 * Looks files up by binary search in a table sorted by path and hands out their bytes where they
 * lie. A table out of order would make existing files seem absent.
 */
#include <algorithm>
#include <cstring>

#include "quorin/lib/files/file_source.h"

namespace quorin::files {
namespace {

class EmbeddedSource final : public FileSource {
 public:
  explicit EmbeddedSource(const EmbeddedFolder& folder) : folder_(folder) {}

  std::optional<FileBytes> Find(std::string_view file) const override {
    const EmbeddedFile* end = folder_.files + folder_.count;
    const EmbeddedFile* found = std::lower_bound(
        folder_.files, end, file, [](const EmbeddedFile& entry, std::string_view key) {
          return std::string_view(entry.path) < key;
        });
    // The search gives the first path not below the key, which may be a different one.
    if (found == end || std::string_view(found->path) != file) return std::nullopt;
    return FileBytes{{reinterpret_cast<const char*>(found->data), found->size}, nullptr};
  }

 private:
  // Copies only pointer and count, so the table must outlive this object.
  const EmbeddedFolder folder_;
};

}  // namespace

std::unique_ptr<FileSource> NewEmbeddedSource(const EmbeddedFolder& folder) {
  return std::make_unique<EmbeddedSource>(folder);
}

}  // namespace quorin::files
