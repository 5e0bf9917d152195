#include "capture/audio/MicrophonePauseCut.h"

#include <algorithm>
#include <cmath>

namespace quendix {

void MicrophonePauseCut::pause(double hostSeconds) {
  std::lock_guard lock(mutex_);
  pausedAt_ = hostSeconds;
  span_.reset();
}

void MicrophonePauseCut::resume(double seconds) {
  std::lock_guard lock(mutex_);
  if (pausedAt_) span_ = std::max(0.0, seconds);
}

void MicrophonePauseCut::forget() {
  std::lock_guard lock(mutex_);
  pausedAt_.reset();
  span_.reset();
}

MicrophonePauseCut::Plan MicrophonePauseCut::place(double startSeconds, std::uint32_t frames,
                                                   double rate) {
  Plan plan;
  plan.keepFrames = frames;
  if (rate <= 0 || frames == 0) return plan;
  const double end = startSeconds + frames / rate;
  std::lock_guard lock(mutex_);
  if (pausedAt_ && !span_) {
    // Paused, the unit not stopped yet: only what came before the pause.
    const double before = std::round((*pausedAt_ - startSeconds) * rate);
    plan.keepFrames = static_cast<std::uint32_t>(std::clamp(before, 0.0, double(frames)));
    if (plan.keepFrames > 0) writtenUntil_ = startSeconds + plan.keepFrames / rate;
    return plan;
  }
  if (pausedAt_ && span_) {
    // Where this slice belongs after the cut, against where the audio
    // before the pause ended.
    const double gap = (startSeconds - *span_) - writtenUntil_.value_or(*pausedAt_);
    if (gap > 0) {
      plan.silenceFrames = std::llround(std::min(gap, kMaxSilenceSeconds) * rate);
    } else {
      const double skip = std::min<double>(frames, std::round(-gap * rate));
      plan.skipFrames = static_cast<std::uint32_t>(skip);
      plan.keepFrames = frames - plan.skipFrames;
      if (plan.keepFrames == 0) return plan;  // all of it inside the pause
    }
    pausedAt_.reset();
    span_.reset();
  }
  writtenUntil_ = end;
  return plan;
}

}  // namespace quendix
