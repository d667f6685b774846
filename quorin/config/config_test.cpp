/*
 * Checks the defaults, the merge rules and the data URL encoding of the configuration. Build wraps
 * newConfig, so the tests that use it go through the constructor and, when a record is given,
 * through merge. The default page's text and the sizes are written out here, so a change to that
 * page or to the encoding must be matched in these tests.
 */
#include "quorin/config/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin::config {
namespace {

// Moves the Config out of the result, so the caller owns it; nullptr gives the bare defaults.
std::unique_ptr<Config> Build(const AppConfig* given) {
  auto config = newConfig(given);
  EXPECT_TRUE(config.has_value());
  return std::move(*config);
}

TEST(ConfigTest, DefaultsWithoutConfiguration) {
  auto c = Build(nullptr);
  // Reads through the interface the renderers use, so the overriding getters are tested along with
  // the values.
  const interfaces::AppConfig& contract = *c;
  EXPECT_EQ(contract.GetWidth(), 800);
  EXPECT_EQ(contract.GetHeight(), 600);
  EXPECT_EQ(contract.GetTitle(), "My Quorin App");
  EXPECT_TRUE(contract.GetResizable());
  EXPECT_FALSE(contract.GetDisableInspector());
  EXPECT_EQ(contract.GetMinWidth(), -1);
  EXPECT_EQ(contract.GetMinHeight(), -1);
  EXPECT_EQ(contract.GetMaxWidth(), -1);
  EXPECT_EQ(contract.GetMaxHeight(), -1);
  EXPECT_EQ(contract.GetJS(), "");
  EXPECT_EQ(contract.GetCSS(), "");
  EXPECT_EQ(contract.GetColour(), "");
  EXPECT_TRUE(contract.GetAllowedOrigins().empty());
  // The field holds the raw page; GetHTML() would return it encoded.
  EXPECT_EQ(c->HTML, DefaultHTML());
}

TEST(ConfigTest, DefaultPageText) {
  EXPECT_EQ(DefaultHTML(),
            "<!DOCTYPE html>\n<html lang=\"en\">\n\n<head>\n  <meta charset=\"utf-8\">\n"
            "  <meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">\n</head>\n\n<body>\n"
            "  <div id=\"app\"></div>\n</body>\n\n</html>");
  EXPECT_EQ(DefaultHTML().size(), 177u);
}

// A row gives a few fields and lists the outcome. Resizable shows the rule for switches: its
// default is true, yet a row that does not mention it expects false, because the false in the
// given record is taken.
TEST(ConfigTest, MergeRules) {
  struct Case {
    const char* name;
    AppConfig given;
    int width, height, min_width, max_height;
    std::string title, colour;
    bool resizable, disable_inspector;
  };
  const std::vector<Case> cases = {
      {"size only: switches off, rest default",
       {.Width = 1024, .Height = 768},
       1024,
       768,
       -1,
       -1,
       "My Quorin App",
       "",
       false,
       false},
      {"zero keeps the default",
       {.Width = 0, .MinWidth = 0},
       800,
       600,
       -1,
       -1,
       "My Quorin App",
       "",
       false,
       false},
      {"-1 replaces with -1",
       {.MinWidth = -1, .MaxHeight = -1},
       800,
       600,
       -1,
       -1,
       "My Quorin App",
       "",
       false,
       false},
      {"limits taken",
       {.MinWidth = 300, .MaxHeight = 900},
       800,
       600,
       300,
       900,
       "My Quorin App",
       "",
       false,
       false},
      {"empty title keeps default, colour taken",
       {.Title = "", .Colour = "#131313"},
       800,
       600,
       -1,
       -1,
       "My Quorin App",
       "#131313",
       false,
       false},
      {"switches always taken",
       {.Title = "T", .Resizable = true, .DisableInspector = true},
       800,
       600,
       -1,
       -1,
       "T",
       "",
       true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Build(&c.given);
    EXPECT_EQ(got->GetWidth(), c.width);
    EXPECT_EQ(got->GetHeight(), c.height);
    EXPECT_EQ(got->GetMinWidth(), c.min_width);
    // No row sets MinHeight, MaxWidth or HTML, so these must keep their defaults; a value merged
    // into the wrong limit would show here.
    EXPECT_EQ(got->GetMinHeight(), -1);
    EXPECT_EQ(got->GetMaxWidth(), -1);
    EXPECT_EQ(got->GetMaxHeight(), c.max_height);
    EXPECT_EQ(got->GetTitle(), c.title);
    EXPECT_EQ(got->GetColour(), c.colour);
    EXPECT_EQ(got->GetResizable(), c.resizable);
    EXPECT_EQ(got->GetDisableInspector(), c.disable_inspector);
    EXPECT_EQ(got->HTML, DefaultHTML());
  }
}

TEST(ConfigTest, EngineChoicesMerge) {
  EXPECT_FALSE(Build(nullptr)->GetHardwareAcceleration());
  EXPECT_EQ(Build(nullptr)->GetWebProcessMemoryLimitMiB(), 0);
  const AppConfig given{.HardwareAcceleration = true, .WebProcessMemoryLimitMiB = 300};
  EXPECT_TRUE(Build(&given)->GetHardwareAcceleration());
  EXPECT_EQ(Build(&given)->GetWebProcessMemoryLimitMiB(), 300);
}

TEST(ConfigTest, DesktopSettingsAreOffUnlessGiven) {
  auto defaults = Build(nullptr);
  // Read as a field, since Config has no getter for it.
  EXPECT_EQ(defaults->SingleInstanceID, "");
  EXPECT_FALSE(defaults->GetAcceptDroppedFiles());
  const AppConfig given{.SingleInstanceID = "org.example.Editor", .AcceptDroppedFiles = true};
  auto got = Build(&given);
  EXPECT_EQ(got->SingleInstanceID, "org.example.Editor");
  EXPECT_TRUE(got->GetAcceptDroppedFiles());
}

TEST(ConfigTest, MergeTakesTexts) {
  const AppConfig given{.HTML = "<p>x</p>", .JS = "run()", .CSS = "p{}"};
  auto got = Build(&given);
  EXPECT_EQ(got->GetJS(), "run()");
  EXPECT_EQ(got->GetCSS(), "p{}");
  EXPECT_EQ(got->GetHTML(), "data:text/html,%3Cp%3Ex%3C%2Fp%3E");
}

// Encoding works byte by byte: the two bytes \xc3\xa9 become %C3%A9, and the percent sign of "%3D"
// becomes %25, giving %253D. In "x=1+2" the "=" stays literal while "+" is escaped.
TEST(ConfigTest, HTMLDataURL) {
  const struct {
    std::string html;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"a b", "data:text/html,a%20b"},
      {"x=1+2", "data:text/html,x=1%2B2"},
      {"~ok-_.", "data:text/html,~ok-_."},
      {"a\nb/c\"d", "data:text/html,a%0Ab%2Fc%22d"},
      {"%3D", "data:text/html,%253D"},  // a literal "%3D" is not an equals sign
      {"\xc3\xa9", "data:text/html,%C3%A9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(HTMLDataURL(c.html), c.expected);
  }
}

TEST(ConfigTest, DefaultPageAsDataURL) {
  auto c = Build(nullptr);
  const std::string url = c->GetHTML();
  // The prefix has 15 characters and the page 177 bytes, 61 of which grow from one character to
  // three: 15 + 177 + 2 * 61 = 314.
  EXPECT_EQ(url.size(), 314u);
  EXPECT_TRUE(url.starts_with(
      "data:text/html,%3C%21DOCTYPE%20html%3E%0A%3Chtml%20lang=%22en%22%3E%0A%0A%3Chead%3E"))
      << url;
}

TEST(ConfigTest, EmptyHTMLStaysEmpty) {
  auto c = Build(nullptr);
  // Cleared after the merge, because an empty HTML in a given record would keep the default page.
  // The result must be empty, without a bare "data:text/html," prefix.
  c->HTML.clear();
  EXPECT_EQ(c->GetHTML(), "");
}

}  // namespace
}  // namespace quorin::config
