#pragma once
// A folder of files inside the executable, as quorin_embed_assets writes it: the files' bytes in
// the program's read-only data (put there by the assembler) and a table of them sorted by path.
// Nothing is copied or built at start-up.

#include <cstddef>

namespace quorin::files {

struct EmbeddedFile {
  const char* path;  // relative to the folder, "/"-separated: "assets/index-3f2a.js"
  const unsigned char* data;
  std::size_t size;
};

struct EmbeddedFolder {
  const EmbeddedFile* files;  // sorted by path, byte by byte
  std::size_t count;
};

}  // namespace quorin::files
