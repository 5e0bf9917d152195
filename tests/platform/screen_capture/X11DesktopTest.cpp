#include <gtest/gtest.h>

#include <string>

#include "platform/screen_capture/linux/X11Desktop.h"

namespace quendix::x11 {
namespace {

TEST(X11Desktop, EDIDsGiveDistinctStableUUIDs) {
  const std::string a(128, '\x01');
  std::string b = a;
  b[12] = '\x02';
  EXPECT_EQ(X11Desktop::uuidFromEDID(a), X11Desktop::uuidFromEDID(a));
  EXPECT_NE(X11Desktop::uuidFromEDID(a), X11Desktop::uuidFromEDID(b));
  EXPECT_EQ(X11Desktop::uuidFromEDID(a).size(), 36u);
}

}  // namespace
}  // namespace quendix::x11
