/*
 * Holds the JSON reader and writer to exact texts. Most tests walk a table of inputs with the
 * expected text, value or error message, so a change of wording or number form shows up here as a
 * failure. Depth tests build their inputs with Nested (text) and NestedValue (values), which share
 * the 1000-level limit. Float tests sweep bit patterns instead of listing them. One test reads the
 * same texts with and without the fast path and takes ReadByTokenizer as the reference, so both
 * routes must agree on values, zero signs and error messages.
 */
#include "quorin/lib/core/json.h"
#include "quorin/lib/core/json_fast_read.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace quorin::json {
namespace {

// One row of the Forms table: value goes through Write and must give want byte for byte; name
// labels a failure.
struct WriteCase {
  const char* name;
  Value value;
  const char* want;
};

TEST(JSONWriteTest, Forms) {
  // Both integer rows lie beyond what a double holds exactly: -9007199254740993 is -(2^53 + 1) and
  // would come out as ...992 if it passed through one. Map keys sort by byte, so "B" (0x42)
  // precedes "a" (0x61), while the record keeps zeta before alpha.
  const WriteCase cases[] = {
      {"null", Value(), "null"},
      {"bools", List{true, false}, "[true,false]"},
      {"int64", Value(std::int64_t{-9007199254740993}), "-9007199254740993"},
      {"uint64", Value(std::uint64_t{18446744073709551615u}), "18446744073709551615"},
      {"integral double has no fraction", 3.0, "3"},
      {"large integral double stays plain", 123456789.0, "123456789"},
      {"fraction", 0.1, "0.1"},
      {"negative", -2.5, "-2.5"},
      {"zero", 0.0, "0"},
      {"just below exponent form", 1e20, "100000000000000000000"},
      {"exponent form from 1e21", 1e21, "1e+21"},
      {"smallest plain", 1e-6, "0.000001"},
      {"small exponent has no leading zero", 1e-7, "1e-7"},
      {"denormal", 5e-324, "5e-324"},
      {"shortest round trip", 1.0 / 3.0, "0.3333333333333333"},
      {"max double", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {"empty list", List{}, "[]"},
      {"empty map", Map{}, "{}"},
      {"map keys ascending", Map{{"b", 1}, {"a", "x"}, {"B", nullptr}},
       R"({"B":null,"a":"x","b":1})"},
      {"record in field order", RecordValue{"T", {{"zeta", 1}, {"alpha", List{1, "two"}}}},
       R"({"zeta":1,"alpha":[1,"two"]})"},
      {"nested", Map{{"k", List{Map{{"x", 1.5}}}}}, R"({"k":[{"x":1.5}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Write(c.value);
    // ASSERT leaves the test at once, so *got below is not reached without a value; the price is
    // that later rows do not run.
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(*got, c.want);
  }
}

// The text is a std::string, not a char pointer, because one row holds a NUL byte and has to carry
// its length.
struct QuoteCase {
  const char* name;
  std::string text;
  const char* want;
};

TEST(JSONWriteTest, TextEscapes) {
  const QuoteCase cases[] = {
      {"plain", "Hello World!", R"("Hello World!")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"html specials", "<b>&</b>", R"("\u003cb\u003e\u0026\u003c/b\u003e")"},
      {"named controls", "\n\t\r\b\f", R"("\n\t\r\b\f")"},
      {"other controls", std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"DEL is not escaped", "\x7f", "\"\x7f\""},
      {"slash is not escaped", "a/b", R"("a/b")"},
      {"line and paragraph separators", "a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
      {"other non-ASCII kept as is", "h\u00e9llo \u20ac \U0001F600",
       "\"h\u00e9llo \u20ac \U0001F600\""},
      {"lone continuation byte", "a\x80z", R"("a\ufffdz")"},
      {"truncated sequence", "\xe2\x82", R"("\ufffd\ufffd")"},
      {"overlong form", "\xc0\xaf", R"("\ufffd\ufffd")"},
      {"encoded surrogate", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Quote(c.text), c.want);
    // Map keys take the same escapes.
    EXPECT_EQ(Write(Map{{c.text, 1}}).value(), std::string("{") + c.want + ":1}");
  }
}

// Plain text is skipped eight bytes at a time: every byte that needs a look is found at every
// place in a word, beside its neighbours in value.
TEST(JSONWriteTest, EscapesAreFoundAtEveryPlaceInALongText) {
  // Each byte sequence is paired with the form it takes between the quotes; plain ones map to
  // themselves, so an escape too many fails just as one too few does.
  const struct {
    std::string byte;
    std::string escaped;
  } cases[] = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"<", "\\u003c"},
      {">", "\\u003e"},
      {"&", "\\u0026"},
      {"\n", "\\n"},
      {"\x1f", "\\u001f"},
      {std::string(1, '\0'), "\\u0000"},
      {"\xc3\xa9", "\xc3\xa9"},
      {"\x80", "\\ufffd"},
      {"\xe2\x80\xa8", "\\u2028"},
      // Neighbours of the specials, which are plain.
      {"=", "="},
      {"?", "?"},
      {"%", "%"},
      {"'", "'"},
      {"!", "!"},
      {"#", "#"},
      {"[", "["},
      {"]", "]"},
      {" ", " "},
      {"\x7f", "\x7f"},
  };
  for (const auto& c : cases) {
    // Offsets 0 to 7 cover the first eight-byte word, 8 to 15 the second, and 16 starts the third.
    // Sequences of several bytes also get split across words: E2 80 A8 at offset 6 has its last
    // byte in the next word.
    for (std::size_t at = 0; at < 17; ++at) {
      SCOPED_TRACE(c.escaped + " at " + std::to_string(at));
      const std::string before(at, 'a'), after(20, 'z');
      EXPECT_EQ(Quote(before + c.byte + after), "\"" + before + c.escaped + after + "\"");
    }
  }
}

TEST(JSONWriteTest, ValuesWithoutJSONFormFail) {
  // One unsupported value fails the whole write, however deep it sits, and the message names that
  // value alone, not the list or record around it.
  const struct {
    const char* name;
    Value value;
    const char* want;
  } cases[] = {
      {"NaN", std::nan(""), "json: unsupported value: NaN"},
      {"+Inf", std::numeric_limits<double>::infinity(), "json: unsupported value: +Inf"},
      {"-Inf", -std::numeric_limits<double>::infinity(), "json: unsupported value: -Inf"},
      {"function", Opaque{"func()"}, "json: unsupported type: func()"},
      {"nested in a list", List{1, Opaque{"chan int"}}, "json: unsupported type: chan int"},
      {"nested in a record", RecordValue{"T", {{"c", Opaque{"complex128"}}}},
       "json: unsupported type: complex128"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Write(c.value);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message(), c.want);
  }
}

TEST(JSONTest, HexEncodeIsLowerCaseTwoDigitsPerByte) {
  // The length 5 is spelled out because the first byte is NUL, which would otherwise end the
  // literal at once. The brace is the plain character 0x7b, and it also ends the \xff escape.
  for (const auto& [bytes, want] : {std::pair<std::string, std::string>{"", ""},
                                    {std::string("\x00\x0f\xab\xff{", 5), "000fabff7b"},
                                    {"\x01", "01"}}) {
    EXPECT_EQ(HexEncode(bytes), want);
  }
}

TEST(JSONReadTest, Values) {
  const struct {
    const char* name;
    const char* text;
    Value want;
  } cases[] = {
      {"every number is a double", "[1, -2, 3.5, 1e3, 18446744073709551615]",
       List{1.0, -2.0, 3.5, 1000.0, 18446744073709551615.0}},
      {"object as map", R"({"b": [true, null], "a": "x"})",
       Map{{"a", "x"}, {"b", List{true, nullptr}}}},
      {"repeated key keeps the last", R"({"a":1,"a":2})", Map{{"a", 2.0}}},
      {"repeated key replaces a container", R"({"a":{"x":[1]},"a":[{"y":2}]})",
       Map{{"a", List{Map{{"y", 2.0}}}}}},
      {"containers among siblings", R"([[1,[2]],{"k":[3,{}]},[],4])",
       List{List{1.0, List{2.0}}, Map{{"k", List{3.0, Map{}}}}, List{}, 4.0}},
      {"escapes decoded", R"("\u003c\n\u00e9\ud83d\ude00")", "<\n\u00e9\U0001F600"},
      {"null", " null ", Value()},
      {"trailing text ignored", "[] trailing text", List{}},
      {"second value ignored", "{}{}", Map{}},
      {"number followed by letters", "12a", 12.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Read(c.text);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(JSONReadTest, Errors) {
  // A blank text gives "EOF", while one that stops after some content gives "unexpected EOF". Two
  // rows do not get their words from the syntax walk: \xff sits in a structurally sound string, so
  // the tokenizer's own reason is quoted, and 1e400 is well formed but beyond a double's range.
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"", "EOF"},
      {" \n\t", "EOF"},
      {"[1,", "unexpected EOF"},
      {"\"abc", "unexpected EOF"},
      {"tr", "unexpected EOF"},
      {"x", "invalid character 'x' looking for beginning of value"},
      {"[1,x]", "invalid character 'x' looking for beginning of value"},
      {"[1,]", "invalid character ']' looking for beginning of value"},
      {"[1 2]", "invalid character '2' after array element"},
      {"{x", "invalid character 'x' looking for beginning of object key string"},
      {"{\"a\",", "invalid character ',' after object key"},
      {"{\"a\":1 \"b\"}", "invalid character '\"' after object key:value pair"},
      {"trux", "invalid character 'x' in literal true (expecting 'e')"},
      {"nul", "unexpected EOF"},
      {"-x", "invalid character 'x' in numeric literal"},
      {"1.x", "invalid character 'x' after decimal point in numeric literal"},
      {"1ex", "invalid character 'x' in exponent of numeric literal"},
      {"\"a\x01\"", "invalid character '\\x01' in string literal"},
      {"\"\\q\"", "invalid character 'q' in string escape code"},
      {"\"\\u12x4\"", "invalid character 'x' in \\u hexadecimal character escape"},
      {"'a'", "invalid character '\\'' looking for beginning of value"},
      {"\"\xff\"", "invalid string literal: ill-formed UTF-8 byte"},
      {"1e400", "json: cannot unmarshal number 1e400 into value of type float64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = Read(c.text);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message(), c.want);
  }
}

// What JSON.stringify gives for a string cut inside a surrogate pair reads as U+FFFD, wherever
// the escape is; a pair, an escaped backslash before "u" and escapes that are not surrogates are
// left as they are.
TEST(JSONReadTest, LoneSurrogatesReadAsReplacementCharacter) {
  // Surrogates pair from left to right. In "two highs then a low" the first high is followed by
  // another high, so it alone is replaced, and the second joins the low. For the escaped backslash
  // the scan steps over two characters, so the "u" after it does not start an escape. The nested
  // row uses the edges of the ranges: dbff is the last high, dc00 the first low and d800 the first
  // high.
  const struct {
    const char* name;
    const char* text;
    Value want;
  } cases[] = {
      {"lone high", R"("\ud83d")", "\ufffd"},
      {"lone low", R"("\ude00")", "\ufffd"},
      {"upper-case digits", R"("\uD83D")", "\ufffd"},
      {"high at the end of a cut text", R"("ab\ud83d")", "ab\ufffd"},
      {"high then a character", R"("\ud83dx")", "\ufffdx"},
      {"high then another escape", R"("\ud83d\n")", "\ufffd\n"},
      {"high then a non-surrogate escape", R"("\ud83d\u0041")", "\ufffdA"},
      {"two highs then a low", R"("\ud83d\ud83d\ude00")", "\ufffd\U0001F600"},
      {"low then high", R"("\ude00\ud83d")", "\ufffd\ufffd"},
      {"a pair is kept", R"("\ud83d\ude00")", "\U0001F600"},
      {"escaped backslash before u", R"("\\ud83d")", "\\ud83d"},
      {"in a key and a nested value", R"({"k\udbff":["\udc00",{"x":"\ud800"}]})",
       Map{{"k\ufffd", List{"\ufffd", Map{{"x", "\ufffd"}}}}}},
      // The argument list of a call is a JSON text inside the message's JSON text.
      {"in an argument list", R"(["\ud83d"])", List{"\ufffd"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both readers must agree here, since these texts hold exactly one value and the repair comes
    // before the fast path and the tokenizer.
    for (auto read : {&Read, &ReadAll}) {
      auto got = read(c.text);
      ASSERT_TRUE(got.has_value()) << got.error().message();
      EXPECT_EQ(*got, c.want);
    }
  }
  // The repair changes nothing else: errors are still found, and where they were.
  const struct {
    const char* text;
    const char* want;
  } errors[] = {
      {R"(["\ud83d" x])", "invalid character 'x' after array element"},
      {R"("\ud83d)", "unexpected EOF"},
      {R"("\ud8x3")", "invalid character 'x' in \\u hexadecimal character escape"},
      {"\"\\ud83d\xff\"", "invalid string literal: ill-formed UTF-8 byte"},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.text);
    auto got = Read(c.text);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message(), c.want);
  }
}

TEST(JSONReadTest, ReadAllWantsExactlyOneValue) {
  // White space on either side of the value is not trailing content.
  EXPECT_EQ(ReadAll(" [1] \n").value(), Value(List{1.0}));
  const struct {
    // A std::string with an explicit length keeps the NUL rows whole; a char pointer would cut
    // them at the NUL, and "[]\0" would turn into the valid text "[]".
    std::string text;
    const char* want;
  } cases[] = {
      {"", "unexpected end of JSON input"},
      {"  ", "unexpected end of JSON input"},
      {"[1", "unexpected end of JSON input"},
      {"[] tail", "invalid character 't' after top-level value"},
      {"{}{}", "invalid character '{' after top-level value"},
      {"[1 true]", "invalid character 't' after array element"},
      // A raw NUL, wherever it is: the tokenizer alone would take it for the end of the text.
      {std::string("[]\0", 3), "invalid character '\\x00' after top-level value"},
      {std::string("[]\0[]", 5), "invalid character '\\x00' after top-level value"},
      {std::string("[1,\0 2]", 7), "invalid character '\\x00' looking for beginning of value"},
      {std::string("[\"a\0b\"]", 7), "invalid character '\\x00' in string literal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ReadAll(c.text);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message(), c.want);
  }
  // Read takes the first value and leaves what follows, a NUL included.
  EXPECT_EQ(Read(std::string("[1]\0x", 5)).value(), Value(List{1.0}));
}

// Gives balanced brackets around an optional inner text: Nested(2, "1") is "[[1]]".
std::string Nested(std::size_t levels, const std::string& inside = "") {
  return std::string(levels, '[') + inside + std::string(levels, ']');
}

// `levels` lists, one inside the other, built without copying.
Value NestedValue(std::size_t levels) {
  // The innermost value is null, so NestedValue(2) is written as [[null]].
  Value v;
  for (std::size_t i = 0; i < levels; ++i) {
    // The list is filled with push_back because a braced List{std::move(v)} would copy: the
    // elements of an initializer list are const, and at depth n that means copying the whole tree
    // built so far.
    List l;
    l.push_back(std::move(v));
    v = Value(std::move(l));
  }
  return v;
}

TEST(JSONReadTest, NestingUpToTheLimitReadsAndDeeperIsRefused) {
  // Objects and lists count alike: 998 brackets, the object and the list inside it make exactly
  // 1000 levels, while 1000 brackets around {} make 1001. A scalar adds no level, so "1" still
  // fits inside the thousandth list. The last row recurses through 1000 levels to report the x, so
  // the describer must allow the same depth as the builder.
  const struct {
    const char* name;
    std::string text;
    const char* want;  // empty: reads
  } cases[] = {
      {"at the limit", Nested(1000), ""},
      {"at the limit with a value inside", Nested(1000, "1"), ""},
      {"objects at the limit", std::string(998, '[') + "{\"k\":[]}" + std::string(998, ']'), ""},
      {"one level more", Nested(1001), "exceeded max depth"},
      {"an object one level more", std::string(1000, '[') + "{}" + std::string(1000, ']'),
       "exceeded max depth"},
      {"far deeper", Nested(100000), "exceeded max depth"},
      // Broken as well: describing the error stays bounded too.
      {"deeper and broken", std::string(100000, '[') + "x", "exceeded max depth"},
      {"broken within the limit", std::string(1000, '[') + "x",
       "invalid character 'x' looking for beginning of value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The depth message is the same for both readers, unlike the messages for a cut-off text, so
    // one expected text serves both.
    for (auto read : {Read, ReadAll}) {
      auto got = read(c.text);
      if (*c.want == '\0') {
        EXPECT_TRUE(got.has_value()) << got.error().message();
      } else {
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message(), c.want);
      }
    }
  }
}

TEST(JSONWriteTest, NestingUpToTheLimitIsWrittenAndDeeperIsRefused) {
  auto at_limit = Write(NestedValue(1000));
  ASSERT_TRUE(at_limit.has_value()) << at_limit.error().message();
  EXPECT_EQ(*at_limit, Nested(1000, "null"));
  // 1001 checks the exact edge, and 200000 that the writer gives up at the limit instead of
  // descending to the bottom.
  for (std::size_t levels : {1001, 200000}) {
    SCOPED_TRACE(levels);
    auto got = Write(NestedValue(levels));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message(), "json: unsupported value: nested deeper than 1000 levels");
  }
  // Maps and records count as levels too.
  Value mixed = NestedValue(998);
  // 998 lists, the record and the map make 1000 levels, which still passes; the list wrapped
  // around them next makes 1001. The right-hand side is built completely, taking over the old
  // value, before the assignment replaces it.
  mixed = Map{{"k", RecordValue{"T", {{"f", std::move(mixed)}}}}};
  EXPECT_TRUE(Write(mixed).has_value());
  mixed = List{std::move(mixed)};
  EXPECT_FALSE(Write(mixed).has_value());
}

TEST(JSONWriteTest, FloatsInTheirOwnShortestForm) {
  // A float widened to double would show digits it never had: 0.1f would be written as
  // 0.10000000149011612. The smallest denormal is about 1.4e-45, but one digit is enough to
  // identify it, hence 1e-45.
  const struct {
    float value;
    const char* want;
  } cases[] = {
      {0.1f, "0.1"},
      {-2.5f, "-2.5"},
      {1.0f / 3.0f, "0.33333334"},
      {16777216.0f, "16777216"},
      {3.4028235e38f, "3.4028235e+38"},
      {1e-7f, "1e-7"},
      {1.4e-45f, "1e-45"},  // the smallest denormal
      {-0.0f, "-0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Write(Value(c.value)).value(), c.want);
    EXPECT_EQ(Write(List{c.value}).value(), std::string("[") + c.want + "]");
  }
  // The one float (with its negative) whose shortest digits, read as a double, round to another
  // float (7.038531e-26 does): it keeps its exact value, which reads back as itself.
  const float odd = std::bit_cast<float>(std::uint32_t{0x15ae43fd});
  EXPECT_EQ(Write(Value(odd)).value(), "7.038530691851209e-26");
  // Checks the premise of the special case: strtod rounds once to a double, the cast rounds again
  // to a float, and the two roundings together miss the original.
  EXPECT_NE(static_cast<float>(std::strtod("7.038531e-26", nullptr)), odd);
  EXPECT_EQ(Write(Value(std::numeric_limits<float>::quiet_NaN())).error().message(),
            "json: unsupported value: NaN");
  EXPECT_EQ(Write(Value(-std::numeric_limits<float>::infinity())).error().message(),
            "json: unsupported value: -Inf");
}

// Across the range of floats (every 4093rd bit pattern): the text written reads back as the same
// float and carries no more significant digits than the float's own shortest form.
TEST(JSONWriteTest, EveryFloatReadsBackFromItsShortestDigits) {
  // Reduces a number to its shortest significant digits, dropping sign, point and exponent: -2.5
  // prints as -2.5e+00 and gives "25". Without a precision, to_chars picks the shortest form for
  // the argument's own type, so float and double can be compared.
  auto digits = [](auto number) {
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::scientific).ptr;
    std::string out;
    for (char* p = buf; p < end && *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9') out += *p;
    return out;
  };
  int checked = 0;
  // The counter has 64 bits because a 32-bit one could not exceed 0xFFFFFFFF and the loop would
  // not end. The odd step varies the low mantissa bits, which a step of 4096 would leave at zero.
  // It also misses the exceptional float above: 0x15ae43fd leaves a remainder of 1388 and its
  // negative 2540. A new step must miss them too, as their digits differ.
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4093) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    // Infinities and NaN have no JSON form, so Write would fail on them.
    if (!std::isfinite(f)) continue;
    auto text = Write(Value(f));
    ASSERT_TRUE(text.has_value());
    ASSERT_EQ(std::strtof(text->c_str(), nullptr), f) << *text;
    ASSERT_EQ(digits(Value(f).as_double()), digits(f)) << *text;
    ++checked;
  }
  // Guards against a loop that skips too much: the step visits 1049345 patterns, and about 1 in
  // 128 of them is not finite, which leaves roughly 1041000.
  EXPECT_GT(checked, 1000000);
}

// The library reader takes most texts, the tokenizer the rest: together they must read every text
// as the tokenizer alone does, at the edges where the two differ most.
TEST(JSONReadTest, FastPathReadsAsTheTokenizerDoes) {
  const std::string long_text = [] {
    std::string unit = "h\u00e9 \U0001F600 \\\"q\\\" \\\\ \\n \\u00e9 \\ud83d\\ude00 plain text ";
    std::string out = "\"";
    while (out.size() < 200 * 1024) out += unit;
    return out + "\"";
  }();
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The rows cluster around limits: the ends of the 64-bit integer ranges and one step past them,
  // the smallest and largest doubles, and nesting near 1000, where the fast path with its limit of
  // 999 hands over, and near the library's 1024. The last row drops the closing quote of the long
  // text.
  const std::string cases[] = {
      "-0",
      "-0.0",
      "0.1",
      "1e-400",
      "-1e-400",
      "1.7976931348623157e308",
      "4.9e-324",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775808",
      "-9223372036854775809",
      "123456789012345678901234567890",
      "1E2",
      "1e+2",
      "01",
      "1.",
      "-",
      R"("\u0000")",
      "\"\x7f\"",
      "\"a\x01\"",
      "\"\xed\xa0\x80\"",
      "\"\xc0\xaf\"",
      R"({"a":1,"a":{"b":[]},"A":2})",
      "\xef\xbb\xbf[1]",
      " [1] ",
      "[1] x",
      "[1]\n[2]",
      "",
      nested(998),
      nested(999),
      nested(1000),
      nested(1001),
      nested(1023),
      nested(1024),
      nested(1025),
      nested(10001),
      long_text,
      "[" + long_text + "," + long_text + "]",
      long_text.substr(0, long_text.size() - 1),
  };
  for (const auto& text : cases) {
    // Cut to 40 characters, since some rows run to hundreds of kilobytes and would flood a failure
    // report.
    SCOPED_TRACE(text.substr(0, 40));
    for (const bool whole : {false, true}) {
      const auto got = whole ? ReadAll(text) : Read(text);
      const auto want = ReadByTokenizer(text, whole);
      // The message is built only on a mismatch, when exactly one side holds an error; if the
      // tokenizer read the text, the error is the other side's.
      ASSERT_EQ(got.has_value(), want.has_value())
          << (want ? got.error().message() : want.error().message());
      if (!want) {
        // Even a refused text must give the same words, as the fast path reports no errors itself
        // and leaves them to the tokenizer.
        EXPECT_EQ(got.error().message(), want.error().message());
        continue;
      }
      EXPECT_EQ(*got, *want);
      // Written, so that a zero's sign counts.
      EXPECT_EQ(Write(*got).value(), Write(*want).value());
    }
  }
}

TEST(JSONTest, WrittenTextReadsBack) {
  // Picks values whose written form differs most from the original: numbers in exponent form, and
  // characters that are written as escapes and must be decoded again. The numbers are doubles, the
  // kind the reader returns.
  const Value original = Map{{"n", List{0.1, 1e21, 5e-324, -0.0}}, {"s", "<\u2028\x01>"}};
  auto text = Write(original);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(Read(*text).value(), original);
}

}  // namespace
}  // namespace quorin::json
