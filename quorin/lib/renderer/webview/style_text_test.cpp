#include "quorin/lib/renderer/webview/style_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quorin::renderer::webview {
namespace {

using namespace std::string_literals;

std::string escaped(const std::string& css) {
  std::size_t n = escapeStyleText(css.c_str(), nullptr, 0);
  std::vector<char> out(n, 'Z');
  EXPECT_EQ(escapeStyleText(css.c_str(), out.data(), out.size()), n);
  EXPECT_EQ(std::strlen(out.data()) + 1, n) << "the count is exactly the room written";
  return out.data();
}

struct Case {
  std::string css;
  std::string want;
};
const Case kCases[] = {
    {"", ""},
    {"<", "\\x3c"},
    {"a{content:'<x>'}", "a{content:\\x27\\x3cx\\x3e\\x27}"},
    {"a\tb\nc", "a\\x09b\\x0ac"},
    // Non-ASCII by character, so that the page's string holds the character itself.
    {"\xc3\xa9", "\\u00e9"},
    {"content:'\xc3\xa9 \xe2\x86\x92 \xe6\x97\xa5\xe6\x9c\xac'",
     "content:\\x27\\u00e9 \\u2192 \\u65e5\\u672c\\x27"},
    {"\xf0\x9f\x98\x80!", "\\ud83d\\ude00!"},  // beyond U+FFFF: a surrogate pair
    {"\xef\xbf\xbf", "\\uffff"},
    // Bytes that start no well-formed sequence stand for U+FFFD each.
    {"a\x80z", "a\\ufffdz"},
    {"\xe2\x82", "\\ufffd\\ufffd"},
    {"\xe2\x82z", "\\ufffd\\ufffdz"},
    {"\xc0\xaf", "\\ufffd\\ufffd"},
    {"\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd"},  // an encoded surrogate
    {"q\"b\\s", "q\\x22b\\x5cs"},
    {"del\x7f", "del\x7f"},
    {"body{color:red}", "body{color:red}"},
    {"<<x>>", "\\x3c\\x3cx\\x3e\\x3e"},
    {"cut\0after"s, "cut"},  // the text ends at its NUL
};

TEST(EscapeStyleText, Table) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.css);
    EXPECT_EQ(escaped(c.css), c.want);
  }
}

TEST(EscapeStyleText, CountsWithoutWriting) {
  EXPECT_EQ(escapeStyleText("", nullptr, 0), 1u);
  EXPECT_EQ(escapeStyleText("<", nullptr, 0), 5u);
  char untouched[4] = "abc";
  EXPECT_EQ(escapeStyleText("<<", untouched, 0), 9u);
  EXPECT_STREQ(untouched, "abc");
}

TEST(EscapeStyleText, ShortRoomStaysTerminated) {
  char out[6];
  EXPECT_EQ(escapeStyleText("<<a", out, sizeof out), 10u);
  EXPECT_STREQ(out, "\\x3c");
  char eight[8];
  EXPECT_EQ(escapeStyleText("\xc3\xa9\xc3\xa9", eight, sizeof eight), 13u);
  EXPECT_STREQ(eight, "\\u00e9");
  char twelve[12];  // a surrogate pair does not fit: nothing of it is written
  EXPECT_EQ(escapeStyleText("\xf0\x9f\x98\x80", twelve, sizeof twelve), 13u);
  EXPECT_STREQ(twelve, "");
}

TEST(StyleScript, WrapsEscapedTextInTheStyleFunction) {
  const std::string function =
      "(function(e){var t=document.createElement('style'),d=document.head||document."
      "getElementsByTagName('head')[0];t.setAttribute('type','text/css'),t.styleSheet?t."
      "styleSheet.cssText=e:t.appendChild(document.createTextNode(e)),d.appendChild(t)})";
  EXPECT_EQ(function.size(), 239u);
  EXPECT_EQ(styleScript("a{content:'<x>'}"), function + "(\"a{content:\\x27\\x3cx\\x3e\\x27}\")");
  // The script writes its escapes itself: the same text as the escaper's, for every case.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.css);
    EXPECT_EQ(styleScript(c.css.c_str()), function + "(\"" + c.want + "\")");
  }
}

}  // namespace
}  // namespace quorin::renderer::webview
