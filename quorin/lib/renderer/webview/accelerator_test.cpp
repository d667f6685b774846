#include "quorin/lib/renderer/webview/accelerator.h"

#include <gtest/gtest.h>

namespace quorin::renderer::webview {
namespace {

TEST(AcceleratorTest, ReadsModifiersAndKeys) {
  struct Case {
    const char* text;
    bool control, shift, alt, super;
    const char* keyName;
    char32_t character;
  };
  const Case cases[] = {
      {"Ctrl+S", true, false, false, false, "", U's'},
      {"control+shift+n", true, true, false, false, "", U'n'},
      {"Alt+F4", false, false, true, false, "F4", 0},
      {"F12", false, false, false, false, "F12", 0},
      {"Super+PageDown", false, false, false, true, "Page_Down", 0},
      {"Ctrl+Plus", true, false, false, false, "plus", 0},
      {"Ctrl++", true, false, false, false, "", U'+'},
      {"Ctrl+,", true, false, false, false, "", U','},
      {"Ctrl+Esc", true, false, false, false, "Escape", 0},
      {"Ctrl+é", true, false, false, false, "", U'é'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseAccelerator(c.text);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->control, c.control);
    EXPECT_EQ(got->shift, c.shift);
    EXPECT_EQ(got->alt, c.alt);
    EXPECT_EQ(got->super, c.super);
    EXPECT_EQ(got->keyName, c.keyName);
    EXPECT_EQ(got->character, c.character);
  }
}

TEST(AcceleratorTest, RefusesWhatIsNoAccelerator) {
  const std::pair<const char*, const char*> cases[] = {
      {"Ctrl+", "accelerator 'Ctrl+': no key after the modifiers"},
      {"Hyper+S", "accelerator 'Hyper+S': 'Hyper' is not a modifier (Ctrl, Shift, Alt, Super)"},
      {"S+Ctrl", "accelerator 'S+Ctrl': 'S' is not a modifier (Ctrl, Shift, Alt, Super)"},
      {"Ctrl+Foo", "accelerator 'Ctrl+Foo': 'Foo' is not a key"},
      {"F0", "accelerator 'F0': no such function key"},
      {"F25", "accelerator 'F25': no such function key"},
      {"Ctrl+ ", "accelerator 'Ctrl+ ': ' ' is not a key"},
      {"Ctrl+\xff", "accelerator 'Ctrl+\xff': '\xff' is not a key"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    auto got = ParseAccelerator(text);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message(), message);
  }
}

}  // namespace
}  // namespace quorin::renderer::webview
