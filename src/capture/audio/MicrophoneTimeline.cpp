#include "capture/audio/MicrophoneTimeline.h"

#include <algorithm>
#include <cmath>

namespace quendix {

double MicrophoneTimeline::stamp(double estimateSeconds, std::uint32_t frames, double rate) {
  std::lock_guard lock(mutex_);
  return timeline_.stamp(estimateSeconds, frames, rate);
}

void MicrophoneTimeline::begin(double zeroSeconds) {
  std::lock_guard lock(mutex_);
  writtenUntil_ = zeroSeconds;
  followOn_ = false;
}

void MicrophoneTimeline::pause(double hostSeconds) {
  std::lock_guard lock(mutex_);
  pausedAt_ = hostSeconds;
  span_.reset();
}

void MicrophoneTimeline::resume(double seconds) {
  std::lock_guard lock(mutex_);
  if (pausedAt_) span_ = std::max(0.0, seconds);
  timeline_.reset();
}

void MicrophoneTimeline::forget() {
  std::lock_guard lock(mutex_);
  pausedAt_.reset();
  span_.reset();
  followOn_ = true;
  timeline_.reset();
}

MicrophoneTimeline::Plan MicrophoneTimeline::place(double startSeconds, std::uint32_t frames,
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
  const bool cutting = pausedAt_ && span_;
  if (followOn_ || !writtenUntil_) {
    writtenUntil_ = cutting ? *pausedAt_ : startSeconds;
    followOn_ = false;
  }
  // Where this slice belongs against where the audio written ends; after a
  // cut pause, with the pause's span taken out.
  const double gap = (startSeconds - (cutting ? *span_ : 0.0)) - *writtenUntil_;
  const auto gapFrames = static_cast<std::int64_t>(std::llround(gap * rate));
  if (gapFrames > 0) {
    plan.silenceFrames =
        std::min<std::int64_t>(gapFrames, std::llround(kMaxSilenceSeconds * rate));
  } else if (gapFrames < 0) {
    plan.skipFrames = static_cast<std::uint32_t>(std::min<std::int64_t>(frames, -gapFrames));
    plan.keepFrames = frames - plan.skipFrames;
    if (plan.keepFrames == 0) return plan;  // all of it already written, or inside the pause
  }
  if (cutting) {
    pausedAt_.reset();
    span_.reset();
  }
  writtenUntil_ = end;
  return plan;
}

}  // namespace quendix
