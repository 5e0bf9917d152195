#include "capture/audio/AudioCaptureTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quendix {
namespace {

constexpr double kRate = 48'000;
constexpr std::uint32_t kSlice = 480;  // 10 ms, as the server hands them
constexpr double kStart = 5'000;       // host seconds of the first frame

// Slices of 10 ms whose first frames were captured at kStart + 10 ms * i,
// each with the reports' error `errors[i]` (seconds) in its estimate; what
// the stamps are off from the true capture times, in milliseconds.
std::vector<double> stampErrors(AudioCaptureTimeline& timeline, const std::vector<double>& errors,
                                std::size_t firstSlice = 0) {
  std::vector<double> off;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    const double captured = kStart + double(firstSlice + i) * kSlice / kRate;
    off.push_back((timeline.stamp(captured + errors[i], kSlice, kRate) - captured) * 1000);
  }
  return off;
}

TEST(AudioCaptureTimelineTest, StampsKeepToTheFrameCountUntilTheReportsKeepDisagreeing) {
  struct Case {
    const char* name;
    std::vector<double> errors;        // of each estimate, seconds
    std::vector<double> expectedOffMs;  // of each stamp
  };
  const Case cases[] = {
      {"reports jittering within 10 ms never move the stamps",
       {0, 0.008, -0.009, 0.004, -0.007, 0.009, 0.006, -0.002},
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {"a first estimate 86 ms late is left behind at the third slice that disagrees",
       {0.086, 0, 0.002, -0.001, 0.003, 0, -0.002},
       {86, 86, 86, 0, 0, 0, 0}},
      {"a first estimate 40 ms early, the later ones jittering",
       {-0.040, 0.004, -0.003, 0.001, 0.006, -0.005},
       {-40, -40, -40, 1, 1, 1}},
      {"one stray estimate moves nothing",
       {0, 0, 0.050, 0, 0, 0},
       {0, 0, 0, 0, 0, 0}},
      {"two stray estimates between agreeing ones move nothing",
       {0, 0.030, -0.030, 0, 0.020, 0},
       {0, 0, 0, 0, 0, 0}},
      {"a lasting change of 25 ms (the latency changed) moves the stamps to it once",
       {0, 0, 0.025, 0.025, 0.025, 0.025, 0.025},
       {0, 0, 0, 0, 25, 25, 25}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioCaptureTimeline timeline;
    const auto off = stampErrors(timeline, c.errors);
    ASSERT_EQ(off.size(), c.expectedOffMs.size());
    for (std::size_t i = 0; i < off.size(); ++i) {
      EXPECT_NEAR(off[i], c.expectedOffMs[i], 1e-6) << "slice " << i;
    }
  }
}

TEST(AudioCaptureTimelineTest, AResetAnchorsOnTheNextEstimate) {
  AudioCaptureTimeline timeline;
  stampErrors(timeline, {0, 0, 0});
  timeline.reset();
  // The stream started again 2 s later, its first estimate 30 ms off.
  const auto off = stampErrors(timeline, {0.030, 0.030}, 200);
  EXPECT_NEAR(off[0], 30, 1e-6);
  EXPECT_NEAR(off[1], 30, 1e-6) << "counted on from the new anchor";
}

}  // namespace
}  // namespace quendix
