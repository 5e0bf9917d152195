#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "capture/audio/MicrophoneTimeline.h"

namespace quendix {
namespace {

constexpr double kRate = 48'000;
constexpr std::uint32_t kSlice = 480;  // 10 ms

// Slices of 10 ms from 100 s on; what the cut makes of them, in frames of
// the track, and where the first audio after the pause lands.
struct Track {
  MicrophoneTimeline cut;
  std::int64_t frames = 0;
  // Track position of the first frame written after the resume.
  std::optional<std::int64_t> firstAfterResume;
  bool resumed = false;
  // Track position of each slice's first frame, when any of it is written.
  std::vector<std::optional<std::int64_t>> positions;
  void slice(double start) {
    const auto plan = cut.place(start, kSlice, kRate);
    frames += plan.silenceFrames;
    if (resumed && plan.keepFrames > 0 && !firstAfterResume) firstAfterResume = frames;
    positions.push_back(plan.keepFrames > 0 ? std::optional(frames - plan.skipFrames) : std::nullopt);
    frames += plan.keepFrames;
  }
};

TEST(MicrophoneTimelineTest, EverySliceLiesWhereItsCaptureTimePutsItAgainstTheZero) {
  struct Row {
    const char* name;
    std::vector<double> starts;  // of the slices, seconds after the zero
    std::int64_t trackFrames;
  };
  const Row rows[] = {
      {"the first slice 100 ms after the zero follows 100 ms of silence", {0.1, 0.11}, 4800 + 960},
      {"30 ms after it, 30 ms of silence", {0.03}, 1440 + 480},
      {"sound from before the zero is cut off", {-0.005, 0.005}, 240 + 480},
      {"the capture time moving 40 ms later mid-track puts in silence", {0, 0.01, 0.06, 0.07},
       4 * 480 + 1920},
      {"the capture time moving 15 ms earlier drops what overlaps", {0, 0.01, 0.005, 0.015, 0.025},
       480 + 480 + 240 + 480},
      {"more than 5 s late puts in 5 s of silence", {7.0}, 240'000 + 480},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Track t;
    t.cut.begin(100.0);
    for (const double start : r.starts) t.slice(100.0 + start);
    EXPECT_EQ(t.frames, r.trackFrames);
    for (std::size_t i = 0; i < r.starts.size(); ++i) {
      if (!t.positions[i] || r.starts[i] > MicrophoneTimeline::kMaxSilenceSeconds) continue;
      EXPECT_EQ(*t.positions[i], std::llround(r.starts[i] * kRate)) << "slice " << i;
    }
  }
}

TEST(MicrophoneTimelineTest, TheTrackCutsThePauseItIsHandedWhenTheUnitStoppedAndStarted) {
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

TEST(MicrophoneTimelineTest, WithoutTheRecordingsMeasureNothingIsCut) {
  Track t;
  t.slice(100.0);
  t.cut.pause(100.005);
  t.cut.forget();
  t.slice(100.01);
  t.cut.forget();  // the resume: the unit starts again
  t.slice(105.0);
  EXPECT_EQ(t.frames, 3 * kSlice);
}

}  // namespace
}  // namespace quendix
