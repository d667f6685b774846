#include "quorin/runtime/menu.h"

#include <gtest/gtest.h>

#include <optional>

#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/fake_window_renderer.h"

namespace quorin::runtime {
namespace {

using interfaces::MenuItem;
using Kind = MenuItem::Kind;

TEST(MenuTest, ReadsThePagesDescription) {
  auto menu = MenuFromJSON(R"([
    {"label": "File", "items": [
      {"id": "save", "label": "Save", "accelerator": "Ctrl+S"},
      {"type": "separator"},
      {"label": "Recent", "items": [{"id": "r1", "label": "notes.txt"}]}]},
    {"label": "View", "items": [
      {"id": "dark", "label": "Dark", "type": "check", "checked": true}]}])");
  ASSERT_TRUE(menu.has_value()) << menu.error().message();
  ASSERT_EQ(menu->size(), 2u);
  const MenuItem& file = (*menu)[0];
  EXPECT_EQ(file.Label, "File");
  ASSERT_EQ(file.Items.size(), 3u);
  EXPECT_EQ(file.Items[0].ID, "save");
  EXPECT_EQ(file.Items[0].Accelerator, "Ctrl+S");
  EXPECT_EQ(file.Items[1].Type, Kind::Separator);
  ASSERT_EQ(file.Items[2].Items.size(), 1u);
  EXPECT_EQ(file.Items[2].Items[0].Label, "notes.txt");
  const MenuItem& dark = (*menu)[1].Items[0];
  EXPECT_EQ(dark.Type, Kind::Check);
  EXPECT_TRUE(dark.Checked);
  EXPECT_FALSE(CheckMenu(*menu));
}

TEST(MenuTest, RefusesDescriptionsThatAreNoMenu) {
  const std::pair<const char*, const char*> cases[] = {
      {"{}", "menu: not a list of entries"},
      {"[1]", "menu[0]: an entry is an object"},
      {R"([{"label": "File", "items": [{"id": 5}]}])", "menu[0].items[0]: 'id' is a text"},
      {R"([{"label": "File", "items": [{"type": "radio"}]}])",
       "menu[0].items[0]: 'type' is \"normal\", \"check\" or \"separator\", not \"radio\""},
      {R"([{"label": "File", "icon": "x"}])", "menu[0]: unknown key 'icon'"},
      {R"([{"label": "File", "items": [{"checked": "yes"}]}])",
       "menu[0].items[0]: 'checked' is true or false"},
  };
  for (const auto& [json, message] : cases) {
    SCOPED_TRACE(json);
    auto menu = MenuFromJSON(json);
    ASSERT_FALSE(menu.has_value());
    EXPECT_EQ(menu.error().message(), message);
  }
  auto broken = MenuFromJSON("[{");
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().message().starts_with("menu: not JSON: "));
}

TEST(MenuTest, ChecksTheStructure) {
  const MenuItem save{.ID = "save", .Label = "Save"};
  const struct {
    const char* name;
    interfaces::Menu menu;
    const char* message;
  } cases[] = {
      {"an item in the bar", {save}, "menu 'Save': each entry of the bar is a submenu with items"},
      {"a separator in the bar",
       {MenuItem::Separator()},
       "menu 'entry 1': a separator cannot stand in the bar itself"},
      {"no label",
       {{.Label = "File", .Items = {save, {.ID = "x"}}}},
       "menu 'File > entry 2': an entry needs a label"},
      {"no ID",
       {{.Label = "File", .Items = {{.Label = "Open"}}}},
       "menu 'File > Open': an item needs an ID"},
      {"an ID twice, in two submenus",
       {{.Label = "File", .Items = {save}},
        {.Label = "Edit", .Items = {{.Label = "More", .Items = {save}}}}},
       "menu 'Edit > More > Save': the ID 'save' is used twice"},
      {"a check item with items",
       {{.Label = "View", .Items = {{.Label = "Zoom", .Type = Kind::Check, .Items = {save}}}}},
       "menu 'View > Zoom': a check item has no items"},
      {"a submenu with an accelerator",
       {{.Label = "File", .Accelerator = "Ctrl+F", .Items = {save}}},
       "menu 'File': a submenu has no accelerator"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckMenu(c.menu).message(), c.message);
  }
}

TEST(MenuTest, ForwardsOnlyAMenuThatPassesToTheWindow) {
  testing::FakeWindowRenderer renderer;
  Menu menu(&renderer);
  EXPECT_TRUE(menu.SetJSON(R"([{"label": "File", "items": [{"label": "Save"}]}])"));
  EXPECT_FALSE(renderer.menu().has_value()) << "a refused menu never reaches the window";

  ASSERT_FALSE(menu.SetJSON(R"([{"label": "File", "items": [{"id": "s", "label": "Save"}]}])"));
  ASSERT_TRUE(renderer.menu().has_value());
  EXPECT_EQ((*renderer.menu())[0].Items[0].ID, "s");

  // The window's own refusal (an accelerator without a key) comes back as it is.
  renderer.menu_error = Error("accelerator 'Ctrl+Foo': 'Foo' is not a key");
  EXPECT_EQ(menu.Set({}).message(), "accelerator 'Ctrl+Foo': 'Foo' is not a key");
}

TEST(MenuTest, WithoutAWindowEveryCallIsAnError) {
  testing::FakeRenderer bridge;
  Menu menu(&bridge);
  EXPECT_EQ(menu.Set({}).message(),
            "this renderer has no menu bar: menus need the native window (not the development "
            "bridge)");
}

}  // namespace
}  // namespace quorin::runtime
