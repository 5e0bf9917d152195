#include <gtest/gtest.h>

#include <cstdlib>

#include "launcher/linux/X11ScreenSource.h"

namespace quendix::launcher {
namespace {

TEST(X11ScreenSource, ListsTheDisplayWithAStableIdentity) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  X11ScreenSource source;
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

TEST(X11ScreenSource, EDIDsGiveDistinctStableUUIDs) {
  const std::string a(128, '\x01');
  std::string b = a;
  b[12] = '\x02';
  EXPECT_EQ(X11ScreenSource::uuidFromEDID(a), X11ScreenSource::uuidFromEDID(a));
  EXPECT_NE(X11ScreenSource::uuidFromEDID(a), X11ScreenSource::uuidFromEDID(b));
  EXPECT_EQ(X11ScreenSource::uuidFromEDID(a).size(), 36u);
}

}  // namespace
}  // namespace quendix::launcher
