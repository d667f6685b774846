#pragma once
// Where the application's files come from: the folder embedded in the executable, or a folder on
// disk (for debug builds, tests and tools). Both answer the same question, so the window's scheme
// and the bridge serve either the same way. Any thread; a source never changes once made.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quorin/lib/files/embedded_folder.h"

namespace quorin::files {

// A file's bytes; `keep` holds them alive for as long as it is held (nothing for embedded files,
// which live as long as the program).
struct FileBytes {
  std::string_view data;
  std::shared_ptr<const void> keep;
};

class FileSource {
 public:
  virtual ~FileSource() = default;
  // `file` is a clean relative path (request_path.h). None when there is no such regular file.
  virtual std::optional<FileBytes> Find(std::string_view file) const = 0;
};

std::unique_ptr<FileSource> NewEmbeddedSource(const EmbeddedFolder& folder);

// The folder `root` on disk, read at each request so that a rebuilt front-end is served at once.
// A file reached through a symbolic link is served only when its real path is inside the real
// path of `root`.
std::unique_ptr<FileSource> NewDirectorySource(std::string root);

}  // namespace quorin::files
