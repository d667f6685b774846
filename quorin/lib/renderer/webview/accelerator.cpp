#include "quorin/lib/renderer/webview/accelerator.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "quorin/lib/core/utf8.h"

namespace quorin::renderer::webview {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Named keys, in lower case, with the toolkit's name for each.
constexpr std::pair<std::string_view, std::string_view> kNamedKeys[] = {
    {"enter", "Return"},
    {"return", "Return"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"tab", "Tab"},
    {"space", "space"},
    {"backspace", "BackSpace"},
    {"delete", "Delete"},
    {"del", "Delete"},
    {"insert", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"plus", "plus"},
    {"minus", "minus"},
};

// The key's one character, or 0 when it is not exactly one.
char32_t singleCharacter(std::string_view key) {
  auto [c, length] = DecodeUTF8(key);
  if (length == 0 || length != key.size()) return 0;
  if (c < 0x80) c = static_cast<char32_t>(std::tolower(static_cast<int>(c)));
  return c;
}

}  // namespace

std::expected<Accelerator, Error> ParseAccelerator(std::string_view text) {
  auto refuse = [&](const std::string& why) {
    return std::unexpected(Error("accelerator '" + std::string(text) + "': " + why));
  };
  std::vector<std::string_view> parts;
  std::string_view rest = text;
  // A trailing "++" is the plus key after a modifier.
  const bool plusKey = rest.size() >= 2 && rest.ends_with("++");
  if (plusKey) rest.remove_suffix(2);
  for (std::size_t plus; (plus = rest.find('+')) != std::string_view::npos;) {
    parts.push_back(rest.substr(0, plus));
    rest.remove_prefix(plus + 1);
  }
  if (plusKey) {
    parts.push_back(rest);
    rest = "+";
  }
  const std::string_view key = rest;

  Accelerator accelerator;
  for (std::string_view part : parts) {
    const std::string modifier = lower(part);
    if (modifier == "ctrl" || modifier == "control") {
      accelerator.control = true;
    } else if (modifier == "shift") {
      accelerator.shift = true;
    } else if (modifier == "alt") {
      accelerator.alt = true;
    } else if (modifier == "super") {
      accelerator.super = true;
    } else {
      return refuse("'" + std::string(part) + "' is not a modifier (Ctrl, Shift, Alt, Super)");
    }
  }
  if (key.empty()) return refuse("no key after the modifiers");

  const std::string name = lower(key);
  if (name.size() >= 2 && name[0] == 'f' &&
      std::ranges::all_of(name.substr(1), [](unsigned char c) { return std::isdigit(c); })) {
    const int number = std::stoi(name.substr(1));
    if (number < 1 || number > 24 || name[1] == '0') return refuse("no such function key");
    accelerator.keyName = "F" + std::to_string(number);
    return accelerator;
  }
  for (const auto& [given, toolkit] : kNamedKeys) {
    if (name == given) {
      accelerator.keyName = std::string(toolkit);
      return accelerator;
    }
  }
  const char32_t character = singleCharacter(key);
  if (character <= 0x20 || character == 0x7F) {
    return refuse("'" + std::string(key) + "' is not a key");
  }
  accelerator.character = character;
  return accelerator;
}

}  // namespace quorin::renderer::webview
