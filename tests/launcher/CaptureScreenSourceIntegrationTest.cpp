#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "launcher/CaptureScreenSource.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"

namespace quendix::launcher {
namespace {

TEST(CaptureScreenSource, ListsTheDisplayWithAStableIdentity) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  CaptureScreenSource source(std::make_shared<X11ScreenCaptureProvider>());
  const auto screens = source.screens();
  ASSERT_FALSE(screens.empty());
  const auto& first = screens.front();
  EXPECT_EQ(first.frame, (BottomLeftOriginRect{0, 0, 1920, 1080}));
  EXPECT_TRUE(first.displayUUID.has_value());
  EXPECT_FALSE(first.name.empty());
  EXPECT_NE(first.displayID, 0u);
  EXPECT_EQ(source.screens().front().displayUUID, first.displayUUID) << "read twice";
  EXPECT_EQ(screenForDisplayUUID(source, *first.displayUUID)->displayID, first.displayID);
  const Point mouse = source.mouseLocation();
  EXPECT_EQ(screenUnderMouse(source)->displayID, first.displayID) << mouse.x << "," << mouse.y;
}

}  // namespace
}  // namespace quendix::launcher
