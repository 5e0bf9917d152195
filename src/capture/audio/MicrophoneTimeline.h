#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "capture/audio/AudioCaptureTimeline.h"

namespace quendix {

// Where each slice of the microphone goes in its track. The track's zero is
// the companion time line's start (`begin`), and every slice goes where its
// capture time puts it against that zero, all through the recording: the
// server's estimate, kept steady by an AudioCaptureTimeline (`stamp`).
// Silence fills the gap before a slice that belongs later than the audio
// written so far (at most 5 s of it); the head of a slice that overlaps the
// audio written, or lies before the zero, is dropped. So the track moves with
// the reports when they move, and a wrong first estimate does not stay.
//
// The recording's pause is cut out: the span the recording measured, however
// long the input unit took to stop and start again. The audio captured from
// the pause's start on is left out; the first audio after the resume follows
// the audio before the pause as far on as the pause's span leaves it. A pause
// without the recording's measure (`forget`) cuts what the unit missed while
// stopped: the first slice after it follows on from the audio before.
//
// Threads: `pause`, `resume` and `forget` from any thread, the rest from the
// capture callback; a lock guards the values between them.
class MicrophoneTimeline {
 public:
  // What to write for one slice: `silenceFrames` of silence, then the
  // slice's frames from `skipFrames` on, `keepFrames` of them.
  struct Plan {
    std::int64_t silenceFrames = 0;
    std::uint32_t skipFrames = 0;
    std::uint32_t keepFrames = 0;
  };
  // The most silence put in at once.
  static constexpr double kMaxSilenceSeconds = 5;

  // The steady capture time of a slice of `frames` at `rate` whose first
  // frame the server's reports put at `estimateSeconds`.
  double stamp(double estimateSeconds, std::uint32_t frames, double rate);
  // A new track whose zero lies at host time `zeroSeconds`.
  void begin(double zeroSeconds);
  // The slice stamped `startSeconds`.
  Plan place(double startSeconds, std::uint32_t frames, double rate);

  // The recording paused at `hostSeconds`.
  void pause(double hostSeconds);
  // The recording resumed after a pause of `seconds`; the unit starts again.
  void resume(double seconds);
  // A pause or resume without the recording's measure, or a restart: nothing
  // is cut, the next slice follows on, and the unit's next estimate anchors.
  void forget();

 private:
  std::mutex mutex_;
  AudioCaptureTimeline timeline_;
  std::optional<double> writtenUntil_;  // host time the next frame written stands for
  bool followOn_ = false;
  std::optional<double> pausedAt_;
  std::optional<double> span_;  // set at the resume, until audio after it is written
};

}  // namespace quendix
