#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace quendix {

// Host-clock stamps for the frames of one capture stream. Each slice comes
// with the audio server's estimate, from its timing reports, of when its
// first frame was captured (or, for the output's monitor, heard). The stamps
// count the frames on from an anchor and keep to that count while the
// estimates stay within `kTolerance` of it, so the reports' jitter never
// moves them. When the estimates keep disagreeing by more (the first one was
// off, the latency changed, the server lost data), the anchor moves by the
// middle disagreement of that run: one stray estimate moves nothing, a wrong
// first estimate is left behind after `kConfirmations` slices.
//
//   AudioCaptureTimeline timeline;
//   const double stamp = timeline.stamp(slice.hostTime, slice.frames, rate);
//
// Not thread-safe: one thread at a time.
class AudioCaptureTimeline {
 public:
  // Within this the count stands: a report's error stays below it, a move of
  // the sound the listener would notice against the picture does not.
  static constexpr double kTolerance = 0.010;
  // Estimates in a row beyond the tolerance that move the anchor: with the
  // server's 10 ms fragments, 30 ms of sound is placed by the old count.
  static constexpr int kConfirmations = 3;

  // The stamp (host seconds) of the next `frames` frames at `rate`, whose
  // first frame the reports put at `estimateSeconds`.
  double stamp(double estimateSeconds, std::uint64_t frames, double rate);
  // The stream started again: the next estimate anchors the stamps.
  void reset();

 private:
  std::optional<double> anchor_;  // host seconds of the first frame counted
  double countedSeconds_ = 0;     // of the frames stamped since the anchor
  std::vector<double> disagreements_;  // the run beyond the tolerance, seconds
};

}  // namespace quendix
