#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "capture/audio/MicrophonePauseCut.h"

namespace quendix {
namespace {

constexpr double kRate = 48'000;
constexpr std::uint32_t kSlice = 480;  // 10 ms

// Slices of 10 ms from 100 s on; what the cut makes of them, in frames of
// the track, and where the first audio after the pause lands.
struct Track {
  MicrophonePauseCut cut;
  std::int64_t frames = 0;
  // Track position of the first frame written after the resume.
  std::optional<std::int64_t> firstAfterResume;
  bool resumed = false;
  void slice(double start) {
    const auto plan = cut.place(start, kSlice, kRate);
    frames += plan.silenceFrames;
    if (resumed && plan.keepFrames > 0 && !firstAfterResume) firstAfterResume = frames;
    frames += plan.keepFrames;
  }
};

TEST(MicrophonePauseCutTest, TheTrackCutsThePauseItIsHandedWhenTheUnitStoppedAndStarted) {
  struct Row {
    const char* name;
    double lastSliceBefore;  // start of the last slice the unit delivered before it stopped
    double firstSliceAfter;  // start of the first slice after the unit started again
  };
  // Paused at 101.005 s for 2.5 s: the audio captured at 103.505 s belongs
  // right after the audio captured at 101.005 s.
  const Row rows[] = {
      {"the unit stopped late and started late", 101.05, 103.70},
      {"the unit stopped late and started early", 101.05, 103.40},
      {"the unit stopped early (its last slices lost)", 100.95, 103.60},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Track t;
    for (double s = 100.0; s < 101.0 - 1e-9; s += 0.01) t.slice(s);
    t.cut.pause(101.005);
    for (double s = 101.0; s <= r.lastSliceBefore + 1e-9; s += 0.01) t.slice(s);
    t.cut.resume(2.5);
    t.resumed = true;
    for (double s = r.firstSliceAfter; s < r.firstSliceAfter + 0.5; s += 0.01) t.slice(s);
    // 101.005 s is 1.005 s into the track; a sample captured at time x after
    // the resume sits at (x - 100 - 2.5) s.
    ASSERT_TRUE(t.firstAfterResume);
    const double firstWrittenAt = *t.firstAfterResume / kRate;
    const double capturedAt = std::max(r.firstSliceAfter, 103.505);
    EXPECT_NEAR(firstWrittenAt, capturedAt - 100.0 - 2.5, 1.0 / kRate * 2) << "seconds in";
  }
}

TEST(MicrophonePauseCutTest, WithoutTheRecordingsMeasureNothingIsCut) {
  Track t;
  t.slice(100.0);
  t.cut.pause(100.005);
  t.cut.forget();
  t.slice(100.01);
  t.slice(105.0);
  EXPECT_EQ(t.frames, 3 * kSlice);
}

}  // namespace
}  // namespace quendix
