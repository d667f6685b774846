/*
 * Checks where WithBridgeClient puts the script element, comparing whole pages so that any other
 * change to the markup would show as well.
 */
#include "quorin/lib/renderer/bridge/page_client.h"

#include <gtest/gtest.h>

#include <string>

namespace quorin::renderer::bridge {
namespace {

TEST(PageClientTest, TheClientGoesFirstInTheHeadAndNeverBeforeTheDoctype) {
  const std::string tag(BridgeClientTag());
  struct Case {
    const char* html;
    std::string want;
  };
  // Upper and lower case tags both count, and the inserted text leaves the original case alone.
  // The rows with <header> but no <head> fail if a tag name is matched by its prefix only.
  const Case cases[] = {
      {"<!DOCTYPE html><html><head><title>t</title></head></html>",
       "<!DOCTYPE html><html><head>" + tag + "<title>t</title></head></html>"},
      {"<!doctype html>\n<HEAD lang=\"en\">x", "<!doctype html>\n<HEAD lang=\"en\">" + tag + "x"},
      // No head: after the html tag, or the doctype, so that the page keeps standards mode.
      {"<!DOCTYPE html><html lang=\"en\"><body><header>h</header></body></html>",
       "<!DOCTYPE html><html lang=\"en\">" + tag + "<body><header>h</header></body></html>"},
      {"<!DOCTYPE html><header>h</header>", "<!DOCTYPE html>" + tag + "<header>h</header>"},
      {"<p>bare</p>", tag + "<p>bare</p>"},
      {"", tag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(WithBridgeClient(c.html), c.want);
  }
}

}  // namespace
}  // namespace quorin::renderer::bridge
