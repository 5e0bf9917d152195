#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/media/MediaTime.h"

namespace quendix {

// The stream output's time line as a plain value: where a captured frame
// lands in the recording (zero at the first frame, pauses cut out) and
// where the trailing frame of a still end goes. Every interval it makes is
// a whole number of frame times when the capture's times are. No queue, no
// clock: the owner serialises the calls and passes the host times in.
class StreamTimeLine {
 public:
  static constexpr std::int32_t kTimescale = 60000;
  // The capture's frame time.
  static inline const MediaTime kFrameTime = MediaTime::make(1, 60);

  struct Placement {
    MediaTime time;                   // on the recording's time line, at kTimescale
    bool first = false;               // the recording's first frame
    std::optional<MediaTime> gapCut;  // a pause cut out just now
  };

  // Places a frame captured at host time `raw`.
  Placement place(MediaTime raw) {
    Placement out;
    lastRaw_ = raw;
    if (measureGapOnNextFrame_ && pauseAnchor_.isValid()) {
      // The frame after the pause follows the last one before it by one
      // frame time: cutting out the whole gap would give both the same time.
      MediaTime gap = raw - pauseAnchor_ - kFrameTime;
      if (gap.isValid() && gap > MediaTime::zero()) {
        adjustment_ = adjustment_ + gap;
        out.gapCut = gap;
      }
      measureGapOnNextFrame_ = false;
      pauseAnchor_ = MediaTime::invalid();
    }
    if (!hasFirst_) {
      first_ = raw;
      hasFirst_ = true;
      out.first = true;
    }
    MediaTime t = (raw - first_) - adjustment_;
    if (t < MediaTime::zero()) t = MediaTime::zero();
    out.time = MediaTime::makeWithSeconds(t.seconds(), kTimescale);
    return out;
  }

  // A pause from host time `hostTime`. Before the recording's session only
  // the time is kept.
  void pause(MediaTime hostTime, bool sessionStarted) {
    pauseStart_ = hostTime;
    if (!sessionStarted) return;
    pauseAnchor_ = lastRaw_.isValid() ? lastRaw_ : MediaTime::invalid();
    measureGapOnNextFrame_ = false;
  }

  // The pause ends at host time `hostTime`; the next frame measures the gap.
  void resume(MediaTime hostTime, bool sessionStarted) {
    if (!sessionStarted) return;
    measureGapOnNextFrame_ = pauseAnchor_.isValid();
    if (pauseStart_.isValid()) {
      pendingPause_ = std::make_pair(pauseStart_, hostTime);
    } else {
      pendingPause_.reset();
    }
  }

  // The recording ends while paused: no frame will measure the pause.
  void dropPause() {
    measureGapOnNextFrame_ = false;
    pauseAnchor_ = MediaTime::invalid();
  }

  // Where a repeat of the last frame (written at `lastWritten`) ends the
  // recording at host time `endHost`: whole frame times after the last
  // frame, or nothing when that is within a frame time of it.
  std::optional<MediaTime> trailingEnd(MediaTime endHost, MediaTime lastWritten) const {
    if (!hasFirst_ || !endHost.isValid() || !first_.isValid() || !lastWritten.isValid()) {
      return std::nullopt;
    }
    MediaTime end = (endHost - first_) - adjustment_;
    if (measureGapOnNextFrame_ && pendingPause_ && pendingPause_->first.isValid()) {
      // A pause that no frame has measured yet is cut out here.
      MediaTime overlap = std::min(endHost, pendingPause_->second) - pendingPause_->first;
      if (overlap > MediaTime::zero()) end = end - overlap;
    }
    end = MediaTime::makeWithSeconds(end.seconds(), kTimescale);
    if (!end.isValid()) return std::nullopt;
    if ((end - lastWritten).seconds() <= kFrameTime.seconds()) return std::nullopt;
    const auto frames =
        static_cast<std::int64_t>((end - lastWritten).seconds() / kFrameTime.seconds() + 1e-6);
    return MediaTime::makeWithSeconds(
        lastWritten.seconds() + static_cast<double>(frames) * kFrameTime.seconds(), kTimescale);
  }

  bool hasFirstFrame() const { return hasFirst_; }
  // Host time of the first frame (zero before it).
  MediaTime firstSampleTime() const { return first_; }
  // Pause gaps cut out so far.
  MediaTime timeAdjustment() const { return adjustment_; }
  MediaTime pauseStartHostTime() const { return pauseStart_; }

 private:
  bool hasFirst_ = false;
  MediaTime first_ = MediaTime::zero();
  MediaTime adjustment_ = MediaTime::zero();
  MediaTime lastRaw_;
  MediaTime pauseAnchor_;  // last raw time before the pause
  bool measureGapOnNextFrame_ = false;
  MediaTime pauseStart_;
  std::optional<std::pair<MediaTime, MediaTime>> pendingPause_;  // host start, end
};

}  // namespace quendix
