#include "quorin/lib/renderer/page_scripts.h"

#include <algorithm>
#include <array>

#include "quorin/lib/core/utf8.h"

namespace quorin::renderer {

std::string escapeJS(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string excerpt(std::string_view text) {
  constexpr std::size_t kChars = 45;
  if (text.size() <= kChars) return std::string(text);
  // Count characters, not bytes, so that a multi-byte character is never cut.
  std::size_t end = 0, chars = 0;
  while (end < text.size() && chars < kChars) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    ++chars;
  }
  std::string out(text.substr(0, end));
  out += "...";
  return out;
}

std::string bindingScript(std::string_view name) {
  return "window.quorin._.NewBinding('" + std::string(name) + "');";
}

namespace {
constexpr std::string_view kCallbackHead = "window.quorin._.Callback('", kCallbackTail = "');";
}  // namespace

// Responses and event data may be megabytes: each script is built in one allocation.
std::string callbackScript(std::string_view response) {
  std::string out;
  out.reserve(kCallbackHead.size() + response.size() + kCallbackTail.size());
  out += kCallbackHead;
  out += response;
  out += kCallbackTail;
  return out;
}

std::string notifyScript(std::string_view name, std::string_view dataString) {
  static constexpr std::string_view kHead = "window.quorin._.Notify('", kMiddle = "',";
  const std::string escapedName = escapeJS(name);
  std::string out;
  out.reserve(kHead.size() + escapedName.size() + kMiddle.size() + dataString.size() + 1);
  out += kHead;
  out += escapedName;
  out += kMiddle;
  out += dataString;
  out += ')';
  return out;
}

// The application's script may be hundreds of kilobytes: built in one allocation too.
std::string addScriptScript(std::string_view escapedScript, std::string_view id) {
  static constexpr std::string_view kHead = "quorin._.AddScript('", kMiddle = "', '", kTail = "')";
  std::string out;
  out.reserve(kHead.size() + escapedScript.size() + kMiddle.size() + id.size() + kTail.size());
  out += kHead;
  out += escapedScript;
  out += kMiddle;
  out += id;
  out += kTail;
  return out;
}

std::string batchScript(const std::vector<std::string>& scripts) {
  static constexpr std::string_view kOpen = "try{", kClose = "}catch(e){}\n";
  static constexpr std::string_view kAnswersOpen = "try{window.quorin._.Callbacks('",
                                    kAnswersClose = "')}catch(e){}\n";
  std::size_t size = 0;
  for (const auto& script : scripts) {
    size += std::max(kOpen.size() + kClose.size(), kAnswersOpen.size() + kAnswersClose.size()) +
            script.size();
  }
  std::string out;
  out.reserve(size);
  // Answers in a row go as one text, their hex forms with a comma between them: the engine
  // reads one long string literal far faster than a list of many short ones, or as many guarded
  // statements, and the page decodes it at once. Only callbackScript makes a script of that form.
  bool inAnswers = false;
  for (const auto& script : scripts) {
    const std::string_view text = script;
    if (text.starts_with(kCallbackHead) && text.ends_with(kCallbackTail)) {
      out += inAnswers ? std::string_view(",") : kAnswersOpen;
      out += text.substr(kCallbackHead.size(),
                         text.size() - kCallbackHead.size() - kCallbackTail.size());
      inAnswers = true;
      continue;
    }
    if (inAnswers) out += kAnswersClose;
    inAnswers = false;
    out += kOpen;
    out += script;
    out += kClose;
  }
  if (inAnswers) out += kAnswersClose;
  return out;
}

bool batchableResponse(std::string_view response) {
  // A table, since responses may be megabytes long.
  static constexpr auto kHex = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view("0123456789abcdefABCDEF")) table[c] = true;
    return table;
  }();
  for (char c : response) {
    if (!kHex[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

bool batchableEventName(std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const auto [cp, len] = DecodeUTF8(name.substr(i));
    if (len == 0 || cp == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace quorin::renderer
