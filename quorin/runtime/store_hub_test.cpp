// A store between the real event hub and a page that is played by the test.

#include <gtest/gtest.h>

#include "quorin/lib/event/manager.h"
#include "quorin/runtime/runtime.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/log_capture.h"
#include "quorin/testing/recorder.h"

namespace quorin::runtime {
namespace {

using testing::FakeRenderer;
using testing::Recorder;

TEST(StoreHubTest, ValuesTravelBothWaysWithoutEcho) {
  FakeRenderer renderer;
  auto hub = event::NewManager();
  hub->Start(&renderer);
  auto rt = NewRuntime(hub.get(), &renderer);

  auto store = rt->Store.New("counter", 0);
  Recorder<int> told;
  store->Subscribe([&](int v) { told.Add("subscriber", v); });
  Recorder<List> to_page;
  rt->Events.On("quorin:sync:store:updatedbybackend:counter",
                [&](const List& data) { to_page.Add("page", data); });

  EXPECT_EQ(store->Set(5), Error());
  ASSERT_TRUE(to_page.WaitFor(1));
  EXPECT_EQ(to_page.calls()[0].value, List{"5"});
  ASSERT_TRUE(told.WaitFor(1));

  rt->Events.Emit("quorin:sync:store:updatedbyfrontend:counter", "7");
  ASSERT_TRUE(told.WaitFor(2));
  EXPECT_EQ(told.calls()[1].value, 7);
  EXPECT_EQ(store->Get(), 7);

  // The hub keeps order: an echo of 7 would arrive before this.
  EXPECT_EQ(store->Set(8), Error());
  ASSERT_TRUE(to_page.WaitFor(2));
  EXPECT_EQ(to_page.calls()[1].value, List{"8"});
  ASSERT_TRUE(told.WaitFor(3));  // the recorders must outlive every call

  hub->Shutdown();
}

}  // namespace
}  // namespace quorin::runtime
