/*
 * Table tests of FileOfRequestPath: accepted paths are compared with their exact file name,
 * refused ones only for having no value.
 */
#include "quorin/lib/files/request_path.h"

#include <gtest/gtest.h>

namespace quorin::files {
namespace {

TEST(FileOfRequestPath, CleanPathsNameTheirFile) {
  struct Case {
    const char* path;
    const char* file;
  } cases[] = {
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/assets/index-3f2a.js", "assets/index-3f2a.js"},
      {"/docs/", "docs/index.html"},
      {"/a%20b.txt", "a b.txt"},
      {"/caf%C3%A9.png", "caf\xC3\xA9.png"},
      {"/app.js?v=3", "app.js"},
      {"/app.js#top", "app.js"},
      {"/..a/b..", "..a/b.."},  // dots inside a name are a name
      {"/.well-known/x", ".well-known/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto file = FileOfRequestPath(c.path);
    // Stops the test on a refusal, since the next line reads the value.
    ASSERT_TRUE(file.has_value()) << file.error().message();
    EXPECT_EQ(*file, c.file);
  }
}

TEST(FileOfRequestPath, PathsThatCouldLeaveTheFolderAreRefused) {
  // Slashes, dots, NUL and backslash also appear escaped, because a check on the undecoded text
  // would miss them. "/%2" and "/%zz" cover an escape cut short and one with no hex digits.
  const char* cases[] = {
      "",
      "index.html",  // not absolute
      "/../etc/passwd",
      "/assets/../../etc/passwd",
      "/%2e%2e/etc/passwd",
      "/%2E%2E%2Fetc%2Fpasswd",
      "/a/%2e/b",
      "/a/./b",
      "/..",
      "//etc/passwd",
      "/a//b",
      "/a%2f%2fb",
      "/a%00.html",
      "/..%5c..%5cwindows",
      "/a\\b",
      "/%",
      "/%2",
      "/%zz",
      "/%2g",
  };
  for (const char* path : cases) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(FileOfRequestPath(path).has_value());
  }
}

}  // namespace
}  // namespace quorin::files
