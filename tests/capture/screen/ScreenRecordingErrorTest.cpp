#include <gtest/gtest.h>

#include "capture/screen/ScreenRecordingError.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

TEST(ScreenRecordingErrorTest, CreatingOneLogsItsTextOnceAtErrorLevel) {
  test::LogCapture log;
  { ScreenRecordingError unused("Missing stream configuration"); }
  EXPECT_EQ(log.count("Missing stream configuration"), 1u);
  EXPECT_EQ(log.count({Logger::kErrorLevel, "Missing stream configuration"}), 1u);
}

TEST(ScreenRecordingErrorTest, TheMessageIsOnlyInTheDebugDescription) {
  test::LogCapture log;
  try {
    throw ScreenRecordingError("Unable to determine target size");
  } catch (const Error& e) {
    EXPECT_EQ(e.errorDescription(),
              "The operation couldn\u2019t be completed. (quendix::ScreenRecordingError error 1.)");
    const auto* screen = dynamic_cast<const ScreenRecordingError*>(&e);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->debugDescription(), "Unable to determine target size");
    EXPECT_STREQ(e.what(), "Unable to determine target size");
  }
}

}  // namespace
}  // namespace quendix
