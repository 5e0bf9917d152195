#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/power/fake/FakePowerAssertions.h"
#include "platform/power/linux/LogindPowerAssertions.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using Kind = PowerAssertions::Kind;

// No system bus at the address: every create fails with the connection's
// errno, nothing is held, and the next call tries the bus again.
TEST(LogindPowerAssertionsTest, WithoutASystemBusCreatesFailWithAnErrno) {
  quendix::test::ScratchFolder scratch;
  quendix::test::ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS",
                               "unix:path=" + (scratch / "no-bus-here").string());
  LogindPowerAssertions power;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto taken = power.create(Kind::preventUserIdleSystemSleep, "Quendix — uploading a recording",
                              std::nullopt);
    EXPECT_FALSE(taken.ok());
    EXPECT_LT(taken.code, 0);
    EXPECT_TRUE(taken.code == -ENOENT || taken.code == -ECONNREFUSED) << taken.code;
    EXPECT_EQ(taken.id, PowerAssertions::kNoAssertion);
  }
  EXPECT_EQ(power.heldCount(), 0u);
  auto delay = power.delaySleep("Quendix", "Closing the recording", [](auto done) { done(); });
  EXPECT_LT(delay.code, 0);
  EXPECT_FALSE(delay.delay);
  EXPECT_EQ(power.release(1), -EINVAL) << "an id that is not held";
  EXPECT_EQ(power.release(PowerAssertions::kNoAssertion), -EINVAL);
}

TEST(LogindPowerAssertionsTest, KindsHaveTheNamesTheEngineLogs) {
  EXPECT_EQ(kindName(Kind::preventUserIdleSystemSleep), "PreventUserIdleSystemSleep");
  EXPECT_EQ(kindName(Kind::preventUserIdleDisplaySleep), "PreventUserIdleDisplaySleep");
}

TEST(FakePowerAssertionsTest, HandsOutDistinctIdsAndRefusesUnknownReleases) {
  FakePowerAssertions power;
  auto a = power.create(Kind::preventUserIdleSystemSleep, "a", std::nullopt);
  auto b = power.create(Kind::preventUserIdleDisplaySleep, "b", std::string("why"));
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a.id, b.id);
  EXPECT_NE(a.id, PowerAssertions::kNoAssertion);
  EXPECT_EQ(power.release(a.id), 0);
  EXPECT_EQ(power.release(a.id), -EINVAL) << "released twice";
  power.failCreates(Kind::preventUserIdleSystemSleep, -EPERM);
  EXPECT_EQ(power.create(Kind::preventUserIdleSystemSleep, "c", std::nullopt).code, -EPERM);
  EXPECT_EQ(power.held().size(), 1u);
}

// The fake plays a suspend as logind does: each live delay is asked once
// per suspend and holds it until its `done`; a `done` from before the
// resume is void; a destroyed delay is asked no more.
TEST(FakePowerAssertionsTest, SleepDelaysHoldASuspendUntilDone) {
  FakePowerAssertions power;
  std::vector<std::function<void()>> asked;
  auto first = power.delaySleep("a", "why a", [&](auto done) { asked.push_back(done); });
  auto second = power.delaySleep("b", "why b", [](auto done) { done(); });
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_GT(first.limit.count(), 0);
  EXPECT_EQ(power.delays(),
            (std::vector<std::pair<std::string, std::string>>{{"a", "why a"}, {"b", "why b"}}));

  EXPECT_EQ(power.suspend(), 2u);
  EXPECT_EQ(power.delaysHoldingSleep(), 1u);
  EXPECT_EQ(power.suspend(), 0u) << "asked once per suspend";
  power.resume();
  asked.at(0)();
  EXPECT_EQ(power.suspend(), 2u);
  EXPECT_EQ(power.delaysHoldingSleep(), 1u) << "the done of the earlier suspend is void";
  asked.at(1)();
  EXPECT_EQ(power.delaysHoldingSleep(), 0u);

  power.resume();
  first.delay.reset();
  EXPECT_EQ(power.delayCount(), 1u);
  EXPECT_EQ(power.suspend(), 1u);
  asked.at(0)();  // outliving its delay does no harm

  power.failNextDelay(-ENOENT);
  auto refused = power.delaySleep("c", "why c", nullptr);
  EXPECT_EQ(refused.code, -ENOENT);
  EXPECT_FALSE(refused.delay);
  EXPECT_EQ(power.delayCount(), 1u);
}

}  // namespace
}  // namespace quendix
