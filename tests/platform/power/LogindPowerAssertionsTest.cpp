#include <gtest/gtest.h>

#include <cerrno>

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

}  // namespace
}  // namespace quendix
