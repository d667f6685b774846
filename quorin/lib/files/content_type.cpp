/*
 * Finds a Content-Type by looking the name's extension up in a fixed table and, failing that, by
 * asking GIO with the name and the first bytes. A name in the table is answered without a look at
 * the content.
 */
#include "quorin/lib/files/content_type.h"

#include <gio/gio.h>

#include <algorithm>
#include <iterator>
#include <cctype>
#include <utility>

namespace quorin::files {
namespace {

// Keys are compared with what ExtensionOf returns, so they must be lower case and without the dot.
constexpr std::pair<std::string_view, std::string_view> kWebTypes[] = {
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"wasm", "application/wasm"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"gif", "image/gif"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"mp4", "video/mp4"},
    {"webm", "video/webm"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
    {"wav", "audio/wav"},
    {"txt", "text/plain; charset=utf-8"},
    {"map", "application/json"},
    {"xml", "application/xml"},
    {"pdf", "application/pdf"},
};

std::string ExtensionOf(std::string_view name) {
  // Without a slash the search gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  name = name.substr(name.find_last_of('/') + 1);
  const auto dot = name.find_last_of('.');
  // A leading dot marks a hidden file, not an extension: ".env" has none, while "a.tar.GZ" gives
  // "gz".
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

std::string ContentTypeOf(std::string_view name, std::string_view head) {
  const std::string extension = ExtensionOf(name);
  const auto known = std::find_if(std::begin(kWebTypes), std::end(kWebTypes),
                                  [&](const auto& entry) { return entry.first == extension; });
  if (known != std::end(kWebTypes)) return std::string(known->second);

  // The C function needs a terminated string, which a string_view does not promise.
  const std::string file(name);
  gboolean uncertain = FALSE;
  gchar* guessed = g_content_type_guess(file.c_str(), reinterpret_cast<const guchar*>(head.data()),
                                        head.size(), &uncertain);
  gchar* mime = guessed ? g_content_type_get_mime_type(guessed) : nullptr;
  // Copied before both C strings, which belong to the caller, are freed; g_free accepts null.
  std::string result = mime ? mime : "";
  g_free(mime);
  g_free(guessed);
  // The database's answer for "nothing known" on Unix.
  if (result.empty() || result == "application/x-zerosize") return "application/octet-stream";
  if (result.starts_with("text/")) result += "; charset=utf-8";
  return result;
}

}  // namespace quorin::files
