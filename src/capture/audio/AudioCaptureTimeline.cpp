#include "capture/audio/AudioCaptureTimeline.h"

#include <algorithm>
#include <cmath>

namespace quendix {

double AudioCaptureTimeline::stamp(double estimateSeconds, std::uint64_t frames, double rate) {
  if (rate <= 0) return estimateSeconds;
  if (!anchor_) {
    anchor_ = estimateSeconds;
    countedSeconds_ = 0;
    disagreements_.clear();
  } else {
    const double disagreement = estimateSeconds - (*anchor_ + countedSeconds_);
    if (std::abs(disagreement) <= kTolerance) {
      disagreements_.clear();
    } else {
      disagreements_.push_back(disagreement);
      if (disagreements_.size() >= static_cast<std::size_t>(kConfirmations)) {
        auto middle = disagreements_.begin() + static_cast<std::ptrdiff_t>(disagreements_.size() / 2);
        std::nth_element(disagreements_.begin(), middle, disagreements_.end());
        *anchor_ += *middle;
        disagreements_.clear();
      }
    }
  }
  const double stamped = *anchor_ + countedSeconds_;
  countedSeconds_ += static_cast<double>(frames) / rate;
  return stamped;
}

void AudioCaptureTimeline::reset() {
  anchor_.reset();
  countedSeconds_ = 0;
  disagreements_.clear();
}

}  // namespace quendix
