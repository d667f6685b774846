/*
 * Compares the whole script text NotifyScript gives for a table of events, then checks that data
 * without a JSON form is refused.
 */
#include "quorin/lib/renderer/bridge/script.h"

#include <gtest/gtest.h>

namespace quorin::renderer::bridge {
namespace {

TEST(NotifyScriptTest, Table) {
  struct Case {
    const char* name;
    messages::EventData event;
    std::string script;
  };
  const Case cases[] = {
      {"list data", {"x", Value(List{1, 2})}, R"(window.quorin._.Notify('x',"[1,2]"))"},
      {"no data", {"quorin:ready", Value()}, R"(window.quorin._.Notify('quorin:ready',"[]"))"},
      {"empty list", {"e", Value(List{})}, R"(window.quorin._.Notify('e',"[]"))"},
      {"text data is encoded twice",
       {"t", Value(List{Value("a\"b<")})},
       R"(window.quorin._.Notify('t',"[\"a\\\"b\\u003c\"]"))"},
      {"name with quote and backslash",
       {"it's\\", Value()},
       R"(window.quorin._.Notify('it\'s\\',"[]"))"},
      {"name with line breaks", {"a\nb\rc", Value()}, R"(window.quorin._.Notify('a\nb\rc',"[]"))"},
      {"name with line separators",
       {"a\u2028b\u2029", Value()},
       R"(window.quorin._.Notify('a\u2028b\u2029',"[]"))"},
      {"name breaking out of the call",
       {"');alert(1);('", Value()},
       R"(window.quorin._.Notify('\');alert(1);(\'',"[]"))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto script = NotifyScript(c.event);
    ASSERT_TRUE(script) << script.error().message();
    EXPECT_EQ(*script, c.script);
  }
}

TEST(NotifyScriptTest, DataWithoutJsonFormIsAnError) {
  // The opaque value sits inside a list, so the failure has to come up from a nested element.
  EXPECT_FALSE(NotifyScript({"bad", Value(List{Value(Opaque{"func()"})})}));
}

}  // namespace
}  // namespace quorin::renderer::bridge
