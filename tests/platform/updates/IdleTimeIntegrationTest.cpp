#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/updates/linux/ScreenSaverIdleTime.h"
#include "support/WaitUntil.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

TEST(ScreenSaverIdleTime, GrowsWhileNobodyTouchesTheComputerAndRestartsOnInput) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the test environment's display";
  ScreenSaverIdleTime idle;
  // Other programs of the test run may type on the same display: a quiet
  // second within the wait is enough.
  ASSERT_TRUE(test::waitUntil([&] { return idle.secondsSinceLastInput() >= 1.0; }, 30s));
  ASSERT_EQ(std::system("xdotool mousemove_relative -- 3 3"), 0);
  EXPECT_TRUE(test::waitUntil([&] { return idle.secondsSinceLastInput() < 1.0; }, 5s));
}

}  // namespace
}  // namespace quendix
