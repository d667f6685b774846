#pragma once
// The Content-Type of a served file: a fixed table of the types front-end builds produce (module
// scripts are refused without a script type, streaming WebAssembly without application/wasm),
// and the desktop's MIME database for any other name.

#include <string>
#include <string_view>

namespace quorin::files {

// By the file's name, lower-cased extension first; `head`, the file's first bytes, helps the
// desktop's database for names the table does not know. Text types carry "; charset=utf-8".
// Never empty: "application/octet-stream" when nothing is known.
std::string ContentTypeOf(std::string_view name, std::string_view head);

}  // namespace quorin::files
