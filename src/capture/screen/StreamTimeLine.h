#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/media/MediaTime.h"

namespace quendix {

// The stream output's time line as a plain value: where a captured frame
// lands in the recording (zero at the first frame, each pause cut out as
// long as it lasted on the host clock) and where the trailing frame of a
// still end goes. No queue, no clock: the owner serialises the calls and
// passes the host times in.
class StreamTimeLine {
 public:
  static constexpr std::int32_t kTimescale = 60000;
  // The capture's frame time.
  static inline const MediaTime kFrameTime = MediaTime::make(1, 60);

  struct Placement {
    MediaTime time;                   // on the recording's time line, at kTimescale
    bool first = false;               // the recording's first frame
    bool dropped = false;             // captured inside a cut pause: not recorded
    std::optional<MediaTime> gapCut;  // a pause cut out just now
  };

  // Places a frame captured at host time `raw`. Frames stay at least a frame
  // time apart: the frames on either side of a cut are captured on grids of
  // their own, so the first after it may land closer to the last before it
  // than a player can tell apart; it and those right behind it move up to
  // one frame time later, until a gap in the frames takes the shift back.
  Placement place(MediaTime raw) {
    Placement out;
    if (lastCut_ && lastCut_->first.isValid() && raw >= lastCut_->first &&
        raw < lastCut_->first + lastCut_->second) {
      // Seen after the resume but captured during the pause.
      out.dropped = true;
      return out;
    }
    if (cutPending_) {
      out.gapCut = *cutPending_;
      cutPending_.reset();
    }
    if (!hasFirst_) {
      first_ = raw;
      hasFirst_ = true;
      out.first = true;
    }
    MediaTime t = (raw - first_) - adjustment_;
    if (t < MediaTime::zero()) t = MediaTime::zero();
    t = MediaTime::makeWithSeconds(t.seconds(), kTimescale);
    if (lastPlaced_ && t < *lastPlaced_ + kFrameTime) {
      t = MediaTime::makeWithSeconds((*lastPlaced_ + kFrameTime).seconds(), kTimescale);
    }
    lastPlaced_ = t;
    out.time = t;
    return out;
  }

  // Where host time `raw` lies on the time line, without placing a frame
  // there: nothing before the first frame or inside a cut pause.
  std::optional<MediaTime> timeOf(MediaTime raw) const {
    if (!hasFirst_ || !raw.isValid()) return std::nullopt;
    if (lastCut_ && lastCut_->first.isValid() && raw >= lastCut_->first &&
        raw < lastCut_->first + lastCut_->second) {
      return std::nullopt;
    }
    const MediaTime t = (raw - first_) - adjustment_;
    if (t < MediaTime::zero()) return std::nullopt;
    return MediaTime::makeWithSeconds(t.seconds(), kTimescale);
  }

  // A pause from host time `hostTime`. Before the recording's session only
  // the time is kept.
  void pause(MediaTime hostTime, bool sessionStarted) {
    pauseStart_ = hostTime;
    paused_ = sessionStarted;
  }

  // The pause ends at host time `hostTime`. The time line cuts exactly the
  // pause's span, the one the audio tracks and the events cut too: `span`
  // when the owner measured it, else the host time since the pause began.
  // The distance between the frames around the pause is no measure of it:
  // a still screen sends no frames. Before the first frame nothing is cut.
  void resume(MediaTime hostTime, bool sessionStarted,
              std::optional<MediaTime> span = std::nullopt) {
    if (!sessionStarted || !paused_) return;
    paused_ = false;
    MediaTime cut =
        span ? *span : (pauseStart_.isValid() ? hostTime - pauseStart_ : MediaTime::invalid());
    if (!hasFirst_ || !cut.isValid() || cut <= MediaTime::zero()) return;
    adjustment_ = adjustment_ + cut;
    cutPending_ = cut;
    lastCut_ = std::make_pair(pauseStart_, cut);
  }

  // The recording ends while paused: the pause is never cut.
  void dropPause() { paused_ = false; }

  // Where a repeat of the last frame (written at `lastWritten`) ends the
  // recording at host time `endHost`: whole frame times after the last
  // frame, or nothing when that is within a frame time of it.
  std::optional<MediaTime> trailingEnd(MediaTime endHost, MediaTime lastWritten) const {
    if (!hasFirst_ || !endHost.isValid() || !first_.isValid() || !lastWritten.isValid()) {
      return std::nullopt;
    }
    MediaTime end = (endHost - first_) - adjustment_;
    if (lastCut_ && lastCut_->first.isValid()) {
      // An end inside the last cut pause (the stop came while paused) gets
      // back the part of the cut that had not happened yet.
      const MediaTime cutEnd = lastCut_->first + lastCut_->second;
      if (endHost < cutEnd) end = end + (cutEnd - std::max(endHost, lastCut_->first));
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
  bool paused_ = false;
  MediaTime pauseStart_;
  std::optional<MediaTime> cutPending_;  // cut at the last resume, not yet logged
  std::optional<std::pair<MediaTime, MediaTime>> lastCut_;  // host start, span
  std::optional<MediaTime> lastPlaced_;
};

}  // namespace quendix
