// Reading JSON: the library reader takes most texts (json_fast_read.h); for the rest, nlohmann's
// parser feeds a builder of Values, and a text that fails to read is walked once more to say where
// and why, in the words of the usual decoders.
#include "quorin/lib/core/json.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorin/lib/core/json_fast_read.h"
#include "quorin/lib/core/json_surrogates.h"

namespace quorin::json {
namespace {

// Values nested deeper than quorin::kMaxDepth (value.h) are refused: what walks a Value (the
// writer, the text form, this file's describer) recurses, and a page must not be able to exhaust
// a task's stack.

// Reader error texts. They follow the wording of the usual JSON decoders, which page code and log
// readers already know.
constexpr const char* kEOF = "EOF";
constexpr const char* kUnexpectedEOF = "unexpected EOF";
constexpr const char* kUnexpectedEnd = "unexpected end of JSON input";
constexpr const char* kMaxDepthText = "exceeded max depth";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A byte as reader errors show it: 'x', '\n', '\x01'.
std::string QuoteChar(unsigned char c) {
  switch (c) {
    case '\'': return "'\\''";
    case '\a': return "'\\a'";
    case '\b': return "'\\b'";
    case '\f': return "'\\f'";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\t': return "'\\t'";
    case '\v': return "'\\v'";
    case '\\': return "'\\\\'";
    default: break;
  }
  if (c >= 0x20 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
  return Sprintf("'\\x%02x'", c);
}

// Finds where a text stops being JSON and says so. nlohmann reports where its tokenizer gave up,
// which is often past the character that broke the structure, so this walks the text once more,
// character by character; it runs only for texts that failed to read or hold a NUL.
class SyntaxDescriber {
 public:
  SyntaxDescriber(std::string_view text, bool whole_text) : s_(text), whole_text_(whole_text) {}

  // Empty when the walk found nothing wrong (the failure was something else, such as bad UTF-8).
  std::string Describe() {
    if (!Value("looking for beginning of value", 0)) return error_;
    if (whole_text_) {
      SkipSpace();
      if (i_ < s_.size()) Fail("after top-level value");
    }
    return error_;
  }

 private:
  void SkipSpace() {
    while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
  }
  bool AtEnd() {
    if (i_ < s_.size()) return false;
    error_ = whole_text_ ? kUnexpectedEnd : kUnexpectedEOF;
    return true;
  }
  bool Fail(const std::string& context) {
    error_ = "invalid character " + QuoteChar(static_cast<unsigned char>(s_[i_])) + " " + context;
    return false;
  }

  bool Value(const char* context, std::size_t depth) {
    SkipSpace();
    if (i_ >= s_.size()) {
      // Nothing at all before the end: the text held no value.
      bool blank = true;
      for (char c : s_) blank = blank && IsSpace(c);
      error_ = whole_text_ ? kUnexpectedEnd : (blank ? kEOF : kUnexpectedEOF);
      return false;
    }
    const char c = s_[i_];
    if (c == '{' || c == '[') {
      if (depth >= kMaxDepth) {
        error_ = kMaxDepthText;
        return false;
      }
      return c == '{' ? Object(depth + 1) : Array(depth + 1);
    }
    if (c == '"') return String();
    if (c == '-' || (c >= '0' && c <= '9')) return Number();
    if (c == 't') return Literal("true");
    if (c == 'f') return Literal("false");
    if (c == 'n') return Literal("null");
    return Fail(context);
  }

  bool Object(std::size_t depth) {
    ++i_;
    SkipSpace();
    if (AtEnd()) return false;
    if (s_[i_] == '}') {
      ++i_;
      return true;
    }
    for (;;) {
      SkipSpace();
      if (AtEnd()) return false;
      if (s_[i_] != '"') return Fail("looking for beginning of object key string");
      if (!String()) return false;
      SkipSpace();
      if (AtEnd()) return false;
      if (s_[i_] != ':') return Fail("after object key");
      ++i_;
      if (!Value("looking for beginning of value", depth)) return false;
      SkipSpace();
      if (AtEnd()) return false;
      if (s_[i_] == '}') {
        ++i_;
        return true;
      }
      if (s_[i_] != ',') return Fail("after object key:value pair");
      ++i_;
    }
  }

  bool Array(std::size_t depth) {
    ++i_;
    SkipSpace();
    if (AtEnd()) return false;
    if (s_[i_] == ']') {
      ++i_;
      return true;
    }
    for (;;) {
      if (!Value("looking for beginning of value", depth)) return false;
      SkipSpace();
      if (AtEnd()) return false;
      if (s_[i_] == ']') {
        ++i_;
        return true;
      }
      if (s_[i_] != ',') return Fail("after array element");
      ++i_;
    }
  }

  bool String() {
    ++i_;
    for (;;) {
      if (AtEnd()) return false;
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return Fail("in string literal");
      if (c != '\\') {
        ++i_;
        continue;
      }
      ++i_;
      if (AtEnd()) return false;
      const char e = s_[i_];
      if (e == 'u') {
        for (int k = 0; k < 4; ++k) {
          ++i_;
          if (AtEnd()) return false;
          if (!std::isxdigit(static_cast<unsigned char>(s_[i_])))
            return Fail("in \\u hexadecimal character escape");
        }
        ++i_;
      } else if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) {
        ++i_;
      } else {
        return Fail("in string escape code");
      }
    }
  }

  bool Digits() {
    bool any = false;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      ++i_;
      any = true;
    }
    return any;
  }

  bool Number() {
    if (s_[i_] == '-') {
      ++i_;
      if (AtEnd()) return false;
      if (s_[i_] < '0' || s_[i_] > '9') return Fail("in numeric literal");
    }
    if (s_[i_] == '0') {
      ++i_;
    } else {
      Digits();
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (AtEnd()) return false;
      if (!Digits()) return Fail("after decimal point in numeric literal");
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (AtEnd()) return false;
      if (s_[i_] == '+' || s_[i_] == '-') ++i_;
      if (AtEnd()) return false;
      if (!Digits()) return Fail("in exponent of numeric literal");
    }
    return true;
  }

  bool Literal(std::string_view word) {
    for (std::size_t k = 1; k < word.size(); ++k) {
      ++i_;
      if (AtEnd()) return false;
      if (s_[i_] != word[k])
        return Fail(Sprintf("in literal %s (expecting '%c')", std::string(word).c_str(), word[k]));
    }
    ++i_;
    return true;
  }

  std::string_view s_;
  bool whole_text_;
  std::size_t i_ = 0;
  std::string error_;
};

// Builds a Value from nlohmann's parse events: numbers as doubles, objects as Map (a repeated key
// keeps its last value), arrays as List. Every value is made in its place in the tree: the stack
// points at the open containers, which stay where they are while open, since their parent grows
// only after they close.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  ValueBuilder() {
    // Page messages nest a few levels: room for them at once rather than growing step by step.
    open_.reserve(4);
  }
  // A text that failed to read leaves its open containers nested as deep as it got, up to the
  // depth limit: emptied innermost first, none is destroyed by a recursion that deep.
  ~ValueBuilder() override {
    for (; !open_.empty(); open_.pop_back()) *open_.back() = quorin::Value();
  }
  bool null() override { return Place(quorin::Value()); }
  bool boolean(bool b) override { return Place(quorin::Value(b)); }
  bool number_integer(number_integer_t i) override {
    return Place(quorin::Value(static_cast<double>(i)));
  }
  bool number_unsigned(number_unsigned_t u) override {
    return Place(quorin::Value(static_cast<double>(u)));
  }
  bool number_float(number_float_t d, const string_t& text) override {
    if (!std::isfinite(d)) {
      error_ = Sprintf("json: cannot unmarshal number %s into value of type float64", text.c_str());
      return false;
    }
    return Place(quorin::Value(d));
  }
  bool string(string_t& s) override { return Place(quorin::Value(std::move(s))); }
  bool binary(binary_t&) override { return false; }  // not produced by the text reader
  bool start_object(std::size_t) override { return Open(quorin::Value(Map{})); }
  bool key(string_t& k) override {
    key_ = std::move(k);  // the next event is its value
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(quorin::Value(List{})); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string& token,
                   const nlohmann::detail::exception& ex) override {
    if (ex.id == 406) {  // a number beyond the range of a double
      error_ =
          Sprintf("json: cannot unmarshal number %s into value of type float64", token.c_str());
    } else {
      error_ = ex.what();
      syntax_ = true;
    }
    return false;
  }

  quorin::Value TakeRoot() { return std::move(root_); }
  const std::string& error() const { return error_; }
  // True when the failure was a syntax error, which the describer words better.
  bool syntax_error() const { return syntax_; }

 private:
  bool Open(quorin::Value container) {
    if (open_.size() >= kMaxDepth) {
      error_ = kMaxDepthText;
      return false;
    }
    open_.push_back(&Put(std::move(container)));
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }
  bool Place(quorin::Value v) {
    Put(std::move(v));
    return true;
  }
  quorin::Value& Put(quorin::Value v) {
    if (open_.empty()) return root_ = std::move(v);
    quorin::Value& top = *open_.back();
    if (top.is_list()) return top.as_list().emplace_back(std::move(v));
    return top.as_map().insert_or_assign(std::move(key_), std::move(v)).first->second;
  }

  std::vector<quorin::Value*> open_;
  std::string key_;
  quorin::Value root_;
  std::string error_;
  bool syntax_ = false;
};

// "... invalid string: ill-formed UTF-8 byte; last read: ..." -> "ill-formed UTF-8 byte".
std::string StringProblem(const std::string& what) {
  constexpr std::string_view kMarker = "invalid string: ";
  const auto start = what.find(kMarker);
  if (start == std::string::npos) return "ill-formed text";
  const auto from = start + kMarker.size();
  return what.substr(from, what.find(';', from) - from);
}

std::expected<Value, Error> ReadValue(std::string_view text, bool whole_text, bool fast_path) {
  // The argument list of every call without arguments: starting the tokenizer costs most of what
  // reading so short a text does, and its start calls localeconv, whose static result every
  // reading thread writes.
  if (text == "[]") return Value(List{});
  // nlohmann's tokenizer takes a NUL byte for the end of the input, so a text that goes on after
  // one would pass as whole. A raw NUL is never valid JSON (in a string it must be escaped), so
  // the walk always stops at it and says where it is.
  if (whole_text && text.find('\0') != std::string_view::npos) {
    return std::unexpected(Error(SyntaxDescriber(text, whole_text).Describe()));
  }
  // nlohmann refuses lone surrogate escapes; they read as U+FFFD instead.
  const std::optional<std::string> repaired = RepairLoneSurrogates(text);
  if (repaired) text = *repaired;
  // Most texts are read by the library reader, several times faster on long strings; it leaves
  // what it refuses to the tokenizer, which reads the rest and words every error.
  if (fast_path) {
    if (auto fast = FastRead(text, kMaxDepth)) return std::move(*fast);
  }
  ValueBuilder builder;
  // Non-strict parsing stops after the first complete value.
  if (nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                nlohmann::json::input_format_t::json,
                                /*strict=*/whole_text)) {
    return builder.TakeRoot();
  }
  if (builder.syntax_error()) {
    std::string described = SyntaxDescriber(text, whole_text).Describe();
    if (!described.empty()) return std::unexpected(Error(std::move(described)));
    // Sound in structure, so the tokenizer refused what a string holds: ill-formed UTF-8 or an
    // unpaired surrogate escape. Its own words say which.
    return std::unexpected(Error("invalid string literal: " + StringProblem(builder.error())));
  }
  return std::unexpected(Error(builder.error()));
}

}  // namespace

std::expected<Value, Error> Read(std::string_view text) {
  return ReadValue(text, /*whole_text=*/false, /*fast_path=*/true);
}

std::expected<Value, Error> ReadAll(std::string_view text) {
  return ReadValue(text, /*whole_text=*/true, /*fast_path=*/true);
}

std::expected<Value, Error> ReadByTokenizer(std::string_view text, bool whole_text) {
  return ReadValue(text, whole_text, /*fast_path=*/false);
}

}  // namespace quorin::json
