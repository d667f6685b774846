// A backend's bound code tested without a window: the real binding registry, no renderer. The
// page's call is the binding name and the JSON text of its arguments, as the page sends them.

#include <gtest/gtest.h>

#include <string>

#include "quorin/lib/binding/bind.h"
#include "quorin/lib/binding/manager.h"

// sample: registry
int add(int a, int b) { return a + b; }

TEST(AddTest, AsThePageCallsIt) {
  auto registry = quorin::binding::NewManager("");
  registry->Bind(quorin::binding::Function<&add>());
  ASSERT_FALSE(registry->Start(/*renderer=*/nullptr, /*runtime=*/{}));

  auto call = registry->ProcessCall({.BindingName = "main.add", .Data = "[2, 3]"});
  EXPECT_FALSE(call.error);
  EXPECT_EQ(call.result->as_int(), 5);

  // A text where a number is expected: the page's promise is rejected with this text.
  call = registry->ProcessCall({.BindingName = "main.add", .Data = R"(["2", 3])"});
  EXPECT_EQ(call.error.message(),
            "value of type string cannot be converted to type int for parameter 1 of function "
            "main.add");
}
// end sample
