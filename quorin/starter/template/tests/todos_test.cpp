// The backend's bound methods as the page calls them, through the real binding registry, without
// a window: a binding name and the JSON text of the arguments.

#include <gtest/gtest.h>

#include "quorin/lib/binding/bind.h"
#include "quorin/lib/binding/manager.h"
#include "todos.h"

TEST(TodosTest, AsThePageCallsThem) {
  Todos todos;
  auto registry = quorin::binding::NewManager("");
  registry->Bind(quorin::binding::Describe(&todos));
  ASSERT_FALSE(registry->Start(/*renderer=*/nullptr, /*runtime=*/{}));

  auto call = registry->ProcessCall({.BindingName = "main.Todos.Add", .Data = R"(["milk"])"});
  ASSERT_FALSE(call.error) << call.error.message();
  EXPECT_EQ(call.result->as_int(), 1);

  // What the page's promise is rejected with.
  call = registry->ProcessCall({.BindingName = "main.Todos.Add", .Data = R"(["  "])"});
  EXPECT_EQ(call.error.message(), "a todo needs some text");
  call = registry->ProcessCall({.BindingName = "main.Todos.Toggle", .Data = "[3]"});
  EXPECT_EQ(call.error.message(), "there is no todo 3");

  ASSERT_FALSE(registry->ProcessCall({.BindingName = "main.Todos.Toggle", .Data = "[0]"}).error);
  ASSERT_EQ(todos.List().size(), 1u);
  EXPECT_TRUE(todos.List()[0].done);
}
