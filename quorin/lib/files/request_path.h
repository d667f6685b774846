#pragma once
// The file a request path names inside the application's folder. The path comes from the page
// (any text a script or a link may build), so it is decoded once and refused when it could name
// anything outside the folder: a ".." or "." segment, an empty segment ("//"), a NUL, a
// backslash, or a broken percent escape. Pure text work; safe on any input.

#include <expected>
#include <string>
#include <string_view>

#include "quorin/lib/core/error.h"

namespace quorin::files {

// `path` is the request's path as sent ("/assets/app.js", percent-encoded, with or without a
// query or fragment). Returns the file's path relative to the folder ("assets/app.js"); a path
// that ends in "/" names that folder's "index.html".
std::expected<std::string, Error> FileOfRequestPath(std::string_view path);

}  // namespace quorin::files
