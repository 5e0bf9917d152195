#include <gtest/gtest.h>

#include <optional>

#include "platform/audio/linux/PulseAudioCaptureTime.h"

namespace quendix {
namespace {

TEST(PulseAudioCaptureTimeTest, TakesTheReportedLatencyButNeverLessThanWhatIsWaiting) {
  struct Case {
    const char* name;
    std::optional<double> latency;
    double waiting;
    double captured;
  };
  const Case cases[] = {
      {"the report sets it", 0.042, 0.010, 99.958},
      {"no report yet: what waits was captured before now", std::nullopt, 0.020, 99.980},
      {"a report below what waits (interpolated too far)", 0.005, 0.030, 99.970},
      {"a negative report", -0.003, 0.0, 100.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(captureTimeFromLatency(100.0, c.latency, c.waiting), c.captured);
  }
}

}  // namespace
}  // namespace quendix
