#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace quendix {

// Cuts the recording's pause out of the microphone track: the span the
// recording measured, however long the input unit took to stop and start
// again. The audio captured from the pause's start on is left out; the first
// audio after the resume follows the audio before the pause as far on as the
// pause's span leaves it, with silence put in where the unit started late and
// the head of the audio dropped where it started early.
//
// Threads: `pause`, `resume` and `forget` from any thread, `place` from the
// capture callback; a lock guards the few values between them.
class MicrophonePauseCut {
 public:
  // What to write for one slice: `silenceFrames` of silence, then the
  // slice's frames from `skipFrames` on, `keepFrames` of them.
  struct Plan {
    std::int64_t silenceFrames = 0;
    std::uint32_t skipFrames = 0;
    std::uint32_t keepFrames = 0;
  };
  // The most silence put in at a resume.
  static constexpr double kMaxSilenceSeconds = 5;

  // The recording paused at `hostSeconds`.
  void pause(double hostSeconds);
  // The recording resumed after a pause of `seconds`.
  void resume(double seconds);
  // A pause or resume without the recording's measure: nothing is cut here.
  void forget();
  // A slice of `frames` at `rate` whose first frame was captured at host
  // time `startSeconds`.
  Plan place(double startSeconds, std::uint32_t frames, double rate);

 private:
  std::mutex mutex_;
  std::optional<double> writtenUntil_;  // host time of the end of the audio written
  std::optional<double> pausedAt_;
  std::optional<double> span_;  // set at the resume, until audio after it is written
};

}  // namespace quendix
