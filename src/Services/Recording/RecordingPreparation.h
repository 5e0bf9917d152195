#pragma once

#include <stop_token>

namespace quendix {

class RecordingState;

// The countdown between the user's start and the capture, and its two early
// ends: Start now (capture at once) and Cancel (no recording). It talks to
// the start sequence only through the recording state: the flags
// `isCountdownSkipped` and `isCountdownCancelled`, written before the
// countdown task is cancelled, and that task in `countdownTask`.
//
// The buttons call from the main thread while `countdownDelay` sleeps on the
// countdown task; the flags are atomics, so any thread will do.
class RecordingPreparation {
 public:
  // The countdown length in seconds, in the state's user defaults.
  static constexpr const char* kCountdownSecondsKey = "countDownTimer";

  explicit RecordingPreparation(RecordingState& state);

  // Sleeps the countdown out on the current clock; returns early when
  // `stop` is requested (the countdown task was cancelled). Never throws.
  void countdownDelay(std::stop_token stop);
  void skipCountdown();
  void cancelRecordingOnCountdown();

 private:
  RecordingState& state_;
};

}  // namespace quendix
