/*
 * Builds a window configuration by laying a given record over the defaults, and turns page text
 * into a data URL. newConfig runs the constructor first and merge second, since merge leaves the
 * default standing where a text, list or number is not set. GetHTML encodes the current HTML on
 * each call, so later changes to the field show.
 */
#include "quorin/config/config.h"

namespace quorin::config {
namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

// Empty counts as not set, so a given record cannot use it to clear a default.
void MergeText(std::string& into, const std::string& given) {
  if (!given.empty()) into = given;
}
// Only 0 is skipped, so -1 is taken as a real value: 800 merged with 0 stays 800, with -1 it
// becomes -1.
void MergeNumber(int& into, int given) {
  if (given != 0) into = given;
}

}  // namespace

Config::Config() {
  Width = 800;
  Height = 600;
  Title = "My Quorin App";
  HTML = std::string(DefaultHTML());
  Resizable = true;
  MinWidth = -1;
  MinHeight = -1;
  MaxWidth = -1;
  MaxHeight = -1;
  DisableInspector = false;
}

Error Config::merge(const config::AppConfig& given) {
  MergeText(CSS, given.CSS);
  MergeText(Title, given.Title);
  MergeText(Colour, given.Colour);
  MergeText(HTML, given.HTML);
  MergeText(JS, given.JS);
  MergeText(SingleInstanceID, given.SingleInstanceID);
  // Replaces the whole list; the given origins are not added to those already there.
  if (!given.AllowedOrigins.empty()) AllowedOrigins = given.AllowedOrigins;
  MergeNumber(Width, given.Width);
  MergeNumber(Height, given.Height);
  MergeNumber(MinWidth, given.MinWidth);
  MergeNumber(MinHeight, given.MinHeight);
  MergeNumber(MaxWidth, given.MaxWidth);
  MergeNumber(MaxHeight, given.MaxHeight);
  MergeNumber(RestartUnresponsivePageAfterMs, given.RestartUnresponsivePageAfterMs);
  MergeNumber(WebProcessMemoryLimitMiB, given.WebProcessMemoryLimitMiB);
  // Switches have no "not set" value, so the given record decides them.
  Resizable = given.Resizable;
  DisableInspector = given.DisableInspector;
  HardwareAcceleration = given.HardwareAcceleration;
  AcceptDroppedFiles = given.AcceptDroppedFiles;
  return {};
}

std::string Config::GetHTML() const { return HTMLDataURL(HTML); }

std::string HTMLDataURL(std::string_view html) {
  if (html.empty()) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "data:text/html,";
  // Room for the worst case, three characters per byte, so the loop does not reallocate.
  out.reserve(out.size() + html.size() * 3);
  // One pass does what encoding, turning "+" into "%20" and restoring "=" would do in three:
  // a space is written as "%20" and "=" literally; everything else follows query encoding.
  for (unsigned char c : html) {
    if (Unreserved(c) || c == '=') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += "%20";
    } else {
      out += '%';
      // The byte is unsigned, so both indexes stay within 0 to 15: 0xC3 gives "C3".
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::expected<std::unique_ptr<Config>, Error> newConfig(const AppConfig* given) {
  auto config = std::make_unique<Config>();
  if (given) {
    if (auto err = config->merge(*given)) return std::unexpected(err);
  }
  return config;
}

}  // namespace quorin::config
