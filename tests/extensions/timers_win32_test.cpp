// The 20 ms idle timer on Windows: a thread timer of the host's main thread, fired by its
// message loop, whatever timer services the host offers.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/extensions/session.h"
#include "tests/host/platform.h"

namespace {

using exttest::ProbeSession;
using testhost::HostConfig;
using testhost::InitialisedModule;
using testhost::Offer;
using testhost::Plugin;
using testhost::TestHost;

int Ticks(const Plugin& plugin) {
  return probe::Of(plugin.get())->IdleTicks();
}

TEST(IdleTimer, RunsInTheMainThreadsMessageLoop) {
  for (Offer timerSupport : {Offer::Absent, Offer::Full}) {
    SCOPED_TRACE(timerSupport == Offer::Absent ? "no timer-support" : "timer-support");
    ProbeSession session(HostConfig{.timerSupport = timerSupport}, false);
    ASSERT_TRUE(session.plugin->init(session.Get()));
    EXPECT_EQ(session.host.Count("timer_support.register_timer"), 0);
    EXPECT_EQ(session.host.Count("request_callback"), 0);
    EXPECT_EQ(session.api->IdleTicks(), 0);  // nothing runs until the loop does
    testhost::DispatchThreadTimers();
    EXPECT_EQ(session.api->IdleTicks(), 1);
    EXPECT_EQ(session.api->LastIdleThread(), std::this_thread::get_id());
  }
}

TEST(IdleTimer, InstancesTickOnTheirOwnTimersUntilDestroyed) {
  InitialisedModule module(testhost::ProbeModulePath());
  TestHost host;
  Plugin a(module, host);
  Plugin b(module, host);
  ASSERT_TRUE(a->init(a.get()));
  ASSERT_TRUE(b->init(b.get()));
  testhost::DispatchMessagesFor(200);
  EXPECT_GE(Ticks(a), 2);
  EXPECT_GE(Ticks(b), 2);

  a.Destroy();
  const int ticks = Ticks(b);
  testhost::DispatchMessagesFor(200);
  EXPECT_GT(Ticks(b), ticks);
}

}  // namespace
