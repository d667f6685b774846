/*
 * Turns one message with its level, fields and time into the bytes of a finished line.
 * PrepareFields renames and sorts the fields first; its result goes to FormatColoured for a
 * terminal or to FormatPlain otherwise. Both pass field values through QuoteIfNeeded, which hands
 * over to QuoteText as soon as one byte needs quoting. Nothing here locks or keeps state, though
 * FormatLocalTime depends on the time zone of the process.
 */
#include "quorin/lib/logger/format.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "quorin/lib/core/utf8.h"

namespace quorin::logger::internal {
namespace {

// Bytes from 0x80 up are not bare, so a value with any non-ASCII character ends up quoted.
bool IsBare(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '/' || c == '@' || c == '^' || c == '_' || c == '+';
}

// Printable beyond ASCII: everything except the C1 controls and the few format and separator
// characters that would make a line ambiguous.
bool IsPrintableNonAscii(char32_t cp) {
  if (cp >= 0x80 && cp <= 0xA0) return false;
  if (cp == 0xAD || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) return false;
  if (cp >= 0x200B && cp <= 0x200F) return false;
  return true;
}

// The longest result, a backslash, U and eight digits, takes 11 bytes with its terminator and fits
// the buffer.
std::string Hex(const char* format, unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}


// Number of characters (code points) in UTF-8 text, for padding.
std::size_t CharCount(std::string_view text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: the two bytes C3 A9 count as
  // one character.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

int ColourOf(Level level) {
  switch (level) {
    case Level::Panic:
    case Level::Fatal:
    case Level::Error: return 31;
    case Level::Warning: return 33;
    case Level::Info: return 36;
    default: return 37;
  }
}

}  // namespace

SortedFields PrepareFields(const Fields& fields) {
  SortedFields out;
  // The source map has no fixed order, so the two kinds of insert make the result independent of
  // it: "level"=x and "fields.level"=y give fields.level=x whichever comes first.
  for (const auto& [key, value] : fields) {
    if (key == "time" || key == "level" || key == "msg") {
      out.insert_or_assign("fields." + key, value);
    } else {
      out.emplace(key, value);  // a renamed clash wins over a literal "fields.x" key
    }
  }
  return out;
}

std::string QuoteIfNeeded(std::string_view text) {
  for (unsigned char c : text) {
    if (!IsBare(c)) return QuoteText(text);
  }
  return std::string(text);
}

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::Panic: return "panic";
    case Level::Fatal: return "fatal";
    case Level::Error: return "error";
    case Level::Warning: return "warning";
    case Level::Info: return "info";
    case Level::Debug: return "debug";
    case Level::Trace: return "trace";
  }
  return "unknown";
}

// FormatColoured reads the tag through data(), so these must stay string literals, which end in a
// null character.
std::string_view LevelTag(Level level) {
  switch (level) {
    case Level::Panic: return "PANI";
    case Level::Fatal: return "FATA";
    case Level::Error: return "ERRO";
    case Level::Warning: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBU";
    case Level::Trace: return "TRAC";
  }
  return "UNKN";
}

std::string FormatLocalTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  std::string out = stamp;
  const long offset = local.tm_gmtoff;
  if (offset == 0) return out + "Z";
  // The sign is split off before dividing, or it would show up in both parts: -19800 seconds gives
  // 330 minutes and prints as -05:30.
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return out + zone;
}

std::string FormatColoured(Level level, std::string_view message, const SortedFields& fields,
                           std::chrono::steady_clock::duration elapsed) {
  // The line gets its own line feed at the end. Just one is dropped, so a message ending in two
  // keeps the first.
  if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  const int colour = ColourOf(level);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  char head[64];
  // Four digits are a minimum width: 3 s prints as 0003 and 12345 s as 12345. The cast above drops
  // fractions of a second.
  std::snprintf(head, sizeof head, "\x1b[%dm%.4s\x1b[0m[%04lld] ", colour, LevelTag(level).data(),
                static_cast<long long>(seconds));
  std::string out = head;
  out.append(message);
  const std::size_t chars = CharCount(message);
  // Padding goes by characters, not bytes: "café" has 5 bytes but 4 characters and gets 40 spaces.
  // A longer message is never cut, and the space that follows still sets it apart.
  if (chars < 44) out.append(44 - chars, ' ');
  out += ' ';
  for (const auto& [key, value] : fields) {
    out += Sprintf(" \x1b[%dm", colour);
    out += key;
    out += "\x1b[0m=";
    out += QuoteIfNeeded(value.ToText());
  }
  out += '\n';
  return out;
}

std::string FormatPlain(Level level, std::string_view message, const SortedFields& fields,
                        std::chrono::system_clock::time_point when) {
  // The colons in the stamp are not bare characters, so it always comes out quoted.
  std::string out = "time=" + QuoteIfNeeded(FormatLocalTime(when));
  out += " level=";
  out += LevelName(level);
  if (!message.empty()) out += " msg=" + QuoteIfNeeded(message);
  for (const auto& [key, value] : fields) {
    out += ' ';
    out += key;
    out += '=';
    out += QuoteIfNeeded(value.ToText());
  }
  out += '\n';
  return out;
}

}  // namespace quorin::logger::internal

namespace quorin::logger {

std::string QuoteText(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, len] = DecodeUTF8(text.substr(i));
    // A length of 0 marks a byte that does not decode. It is escaped alone, as 0xFF becomes \xff,
    // and the index moves by one, since adding len would loop for ever.
    if (len == 0) {
      out += internal::Hex("\\x%02x", static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp >= 0x20 && cp < 0x7F) {
      out += static_cast<char>(cp);
    } else if (cp >= 0x80 && internal::IsPrintableNonAscii(cp)) {
      out.append(text.substr(i, len));
    } else {
      switch (cp) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (cp < 0x20 || cp == 0x7F) {
            out += internal::Hex("\\x%02x", static_cast<unsigned>(cp));
          } else if (cp < 0x10000) {
            out += internal::Hex("\\u%04x", static_cast<unsigned>(cp));
          } else {
            out += internal::Hex("\\U%08x", static_cast<unsigned>(cp));
          }
      }
    }
    i += len;
  }
  return out + "\"";
}

}  // namespace quorin::logger
