/*
 * Tests Site over an embedded table and over a real folder, and RangeOf and ContentTypeOf on their
 * own. The embedded tests share the constant kFiles and read headers through Header. The disk
 * tests build a fresh temporary tree each time, with links that stay inside the served folder and
 * links that leave it, and remove it afterwards. The last one asks the source directly, without
 * Site.
 */
#include "quorin/lib/files/site.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "quorin/lib/files/byte_range.h"
#include "quorin/lib/files/content_type.h"

namespace quorin::files {
namespace {

// String literals carry a closing NUL, so the table below subtracts 1 from their sizeof; kWasm is
// a plain array and uses its full size.
const unsigned char kIndex[] = "<!DOCTYPE html><p>home</p>";
const unsigned char kScript[] = "export const x = 1;";
const unsigned char kDigits[] = "0123456789";
const unsigned char kWasm[] = {0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00};

// Sorted by path, as the embedding writes it.
const EmbeddedFile kFiles[] = {
    {"assets/app.js", kScript, sizeof kScript - 1},
    {"assets/mod.wasm", kWasm, sizeof kWasm},
    {"digits.txt", kDigits, sizeof kDigits - 1},
    {"index.html", kIndex, sizeof kIndex - 1},
};

// Returns the first match, or "(none)" so that a table row can demand that a header is absent.
std::string Header(const SiteAnswer& answer, std::string_view name) {
  for (const auto& [key, value] : answer.headers) {
    if (key == name) return value;
  }
  return "(none)";
}

TEST(Site, AnswersAsAWebServer) {
  // History routing is on for the whole table, so the 404 rows also show when it must not step in:
  // for a request whose Accept lacks text/html. The escape row accepts text/html and still gets
  // 400, since a refused path ends before the fallback.
  const Site site(NewEmbeddedSource({kFiles, std::size(kFiles)}), {.historyFallback = true});
  struct Case {
    const char* name;
    SiteRequest request;
    int status;
    const char* type;
    const char* body;  // null: not checked
    const char* contentRange;
  } cases[] = {
      {"root",
       {.path = "/"},
       200,
       "text/html; charset=utf-8",
       "<!DOCTYPE html><p>home</p>",
       "(none)"},
      {"module",
       {.path = "/assets/app.js"},
       200,
       "text/javascript; charset=utf-8",
       "export const x = 1;",
       "(none)"},
      {"wasm", {.path = "/assets/mod.wasm"}, 200, "application/wasm", nullptr, "(none)"},
      {"missing file",
       {.path = "/assets/gone.js", .accept = "*/*"},
       404,
       "text/html; charset=utf-8",
       nullptr,
       "(none)"},
      {"history route",
       {.path = "/settings/profile", .accept = "text/html,application/xhtml+xml"},
       200,
       "text/html; charset=utf-8",
       "<!DOCTYPE html><p>home</p>",
       "(none)"},
      {"escape",
       {.path = "/%2e%2e/etc/passwd", .accept = "text/html"},
       400,
       "text/html; charset=utf-8",
       nullptr,
       "(none)"},
      {"range",
       {.path = "/digits.txt", .range = "bytes=2-4"},
       206,
       "text/plain; charset=utf-8",
       "234",
       "bytes 2-4/10"},
      {"open range",
       {.path = "/digits.txt", .range = "bytes=7-"},
       206,
       "text/plain; charset=utf-8",
       "789",
       "bytes 7-9/10"},
      {"suffix range",
       {.path = "/digits.txt", .range = "bytes=-2"},
       206,
       "text/plain; charset=utf-8",
       "89",
       "bytes 8-9/10"},
      {"range past the end",
       {.path = "/digits.txt", .range = "bytes=10-"},
       416,
       "text/html; charset=utf-8",
       nullptr,
       "bytes */10"},
      {"several ranges",
       {.path = "/digits.txt", .range = "bytes=0-1,4-5"},
       200,
       "text/plain; charset=utf-8",
       "0123456789",
       "(none)"},
      {"head",
       {.method = "HEAD", .path = "/digits.txt"},
       200,
       "text/plain; charset=utf-8",
       "",
       "(none)"},
      {"head of a missing file",
       {.method = "HEAD", .path = "/missing.txt"},
       404,
       "text/html; charset=utf-8",
       "",
       "(none)"},
      {"post",
       {.method = "POST", .path = "/digits.txt"},
       405,
       "text/html; charset=utf-8",
       nullptr,
       "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SiteAnswer answer = site.Answer(c.request);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.contentType, c.type);
    if (c.body) {
      EXPECT_EQ(answer.body, c.body);
    }
    EXPECT_EQ(Header(answer, "Content-Range"), c.contentRange);
    EXPECT_EQ(Header(answer, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(Header(answer, "Content-Security-Policy"), "(none)");
  }
  // The table sees only the empty body of this HEAD; the length must still be the file's 10 bytes.
  EXPECT_EQ(site.Answer({.method = "HEAD", .path = "/digits.txt"}).contentLength, 10u);
}

TEST(Site, WithoutHistoryRoutingAMissingPageIsMissing) {
  const Site site(NewEmbeddedSource({kFiles, std::size(kFiles)}), {});
  EXPECT_EQ(site.Answer({.path = "/settings", .accept = "text/html"}).status, 404);
}

TEST(Site, SendsTheContentSecurityPolicyWithEveryAnswer) {
  const Site site(NewEmbeddedSource({kFiles, std::size(kFiles)}),
                  {.contentSecurityPolicy = "default-src 'self'"});
  // One path that is found and one that is missing, so both a 200 and an error page must carry the
  // policy.
  for (const char* path : {"/", "/gone"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Header(site.Answer({.path = path}), "Content-Security-Policy"), "default-src 'self'");
  }
}

TEST(ByteRange, MalformedHeadersMeanTheWholeFile) {
  // "bytes=5-2" runs backwards and "bytes=+1-2" has a sign before its digits. Two ranges are well
  // formed but also get the whole file.
  for (const char* header : {"", "bytes", "bytes=", "bytes=-", "bytes=5-2", "items=0-1",
                             "bytes=a-b", "bytes=+1-2", "bytes=0-1,2-3"}) {
    SCOPED_TRACE(header);
    EXPECT_EQ(RangeOf(header, 10).kind, ByteRange::Kind::Whole);
  }
  // A last byte beyond the end is clipped to size - 1, here 9, rather than refused.
  const ByteRange clipped = RangeOf("bytes=5-100", 10);
  EXPECT_EQ(clipped.kind, ByteRange::Kind::Part);
  EXPECT_EQ(clipped.last, 9u);
  // No byte can be sent in either case: a suffix of length 0 is empty, and an empty file has no
  // byte 0.
  EXPECT_EQ(RangeOf("bytes=-0", 10).kind, ByteRange::Kind::Unsatisfiable);
  EXPECT_EQ(RangeOf("bytes=0-", 0).kind, ByteRange::Kind::Unsatisfiable);
}

TEST(ContentTypeOf, TheWebsTypesThenTheDesktops) {
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {
      {"index.HTML", "text/html; charset=utf-8"},
      {"a.mjs", "text/javascript; charset=utf-8"},
      {"x/y.css", "text/css; charset=utf-8"},
      {"d.json", "application/json"},
      {"m.wasm", "application/wasm"},
      {"i.svg", "image/svg+xml"},
      {"f.woff2", "font/woff2"},
      {"a.js.map", "application/json"},
      {"v.webm", "video/webm"},
      {"p.jpg", "image/jpeg"},
      {"no-extension", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The content is empty, so the type has to come from the name alone; "index.HTML" needs letter
    // case ignored and "a.js.map" needs the last extension.
    EXPECT_EQ(ContentTypeOf(c.name, ""), c.type);
  }
  // Beyond the table, the desktop's database.
  EXPECT_EQ(ContentTypeOf("notes.md", "# Notes\n"), "text/markdown; charset=utf-8");
}

// A folder on disk with a file of its own, a link inside it and links that lead out of it.
class DirectorySourceTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorin-files-XXXXXX";
    base_ = mkdtemp(pattern);
    std::filesystem::create_directories(base_ / "site/sub");
    std::ofstream(base_ / "site/index.html") << "home";
    std::ofstream(base_ / "secret.txt") << "secret";
    std::filesystem::create_symlink(base_ / "site/index.html", base_ / "site/sub/inside.html");
    std::filesystem::create_symlink(base_ / "secret.txt", base_ / "site/outside.txt");
    // This link leads to the parent of site, so "up/secret.txt" has no ".." in its text and yet
    // names a file outside.
    std::filesystem::create_directory_symlink(base_, base_ / "site/up");
    // A sibling whose name starts with the folder's: a prefix check on text alone would pass it.
    std::filesystem::create_directories(base_ / "site-other");
    std::ofstream(base_ / "site-other/x.txt") << "other";
    std::filesystem::create_symlink(base_ / "site-other/x.txt", base_ / "site/sibling.txt");
  }
  // remove_all deletes links without following them, so the "up" link back to base_ causes no
  // endless walk.
  void TearDown() override { std::filesystem::remove_all(base_); }
  std::filesystem::path base_;
};

TEST_F(DirectorySourceTest, ServesOnlyWhatIsReallyInsideTheFolder) {
  const Site site(NewDirectorySource(base_ / "site"), {});
  // /sub is a directory, not a regular file, and /sub/ asks for sub/index.html, which SetUp does
  // not create. With history routing off, both stay 404.
  struct Case {
    const char* path;
    int status;
  } cases[] = {
      {"/", 200},
      {"/sub/inside.html", 200},
      {"/outside.txt", 404},
      {"/up/secret.txt", 404},
      {"/sibling.txt", 404},
      {"/sub", 404},
      {"/sub/", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(site.Answer({.path = c.path}).status, c.status);
  }
  // The temporary answer lives to the end of the statement, so its keep still holds the bytes
  // while body is compared.
  EXPECT_EQ(site.Answer({.path = "/"}).body, "home");
}

// Files are read whole, whatever their size, and only regular files are: a pipe would hold the
// request until something wrote to it.
TEST_F(DirectorySourceTest, ReadsWholeFilesOfEverySizeAndNothingElse) {
  std::string large(200 * 1024 + 7, '\0');
  // 31 and 251 share no factor, so the pattern repeats only every 251 bytes, and a block of 4096,
  // say, read twice or dropped would show.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31 % 251);
  std::ofstream empty_file(base_ / "site/empty.bin", std::ios::binary);
  empty_file.close();
  std::ofstream(base_ / "site/large.bin", std::ios::binary) << large;
  ASSERT_EQ(mkfifo((base_ / "site/pipe").c_str(), 0600), 0);
  auto source = NewDirectorySource(base_ / "site");
  // An empty file must be found with empty data, which differs from the empty optional of a
  // missing file.
  const auto empty = source->Find("empty.bin");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->data, "");
  const auto read = source->Find("large.bin");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->data, large);
  EXPECT_FALSE(source->Find("pipe"));
}

}  // namespace
}  // namespace quorin::files
