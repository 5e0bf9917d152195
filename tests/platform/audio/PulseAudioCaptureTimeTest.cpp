#include <gtest/gtest.h>

#include <optional>

#include "platform/audio/linux/PulseAudioCaptureTime.h"

namespace quendix {
namespace {

TEST(PulseAudioCaptureTimeTest, WorksTheCaptureTimeOutOfTheServersLastTimingReport) {
  struct Case {
    const char* name;
    std::optional<RecordTimingReport> report;
    double waiting;
    double captured;
  };
  const Case cases[] = {
      {"no report yet: what waits was captured before now", std::nullopt, 0.020, 99.980},
      {"a source's buffer is taken off",
       RecordTimingReport{.age = 0.1, .unreadPastWritten = 0.05, .sourceLatency = 0.02}, 0.010,
       99.930},
      {"a stale report never puts a readable sample after now",
       RecordTimingReport{.age = 0.0, .unreadPastWritten = 0.5}, 0.030, 99.970},
      // An idle sink renders far ahead; its monitor's samples are heard later
      // than they are read, which the library's latency clamps to none.
      {"a monitor's sample is heard after the sink's latency",
       RecordTimingReport{.age = 0.2, .unreadPastWritten = 0.19, .monitoredSinkLatency = 0.715},
       0.005, 100.705},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(captureTimeFromTiming(100.0, c.report, c.waiting), c.captured, 1e-9);
  }
}

}  // namespace
}  // namespace quendix
