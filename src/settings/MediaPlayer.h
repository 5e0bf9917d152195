#pragma once

#include <functional>

#include "foundation/Subscription.h"

namespace quendix::settings {

// A player of one video file, as the tour drives it. The Qt backend plays
// through Qt Multimedia (widgets/QtMediaPlayer.h); tests use
// fake/FakeMediaPlayer.h.
//
// Main thread only: every call, and every call of an observer.
class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;

  virtual void play() = 0;
  virtual void pause() = 0;
  // Moves to `seconds` exactly (no tolerance either side), playing or not.
  virtual void seek(double seconds) = 0;
  virtual bool isPlaying() const = 0;
  // Keeps the display from sleeping while the video plays.
  virtual void setPreventsDisplaySleepDuringPlayback(bool prevents) = 0;

  // `handler` gets the playback time in seconds every `intervalSeconds`
  // while playing and after each seek; none once the subscription ends.
  [[nodiscard]] virtual Subscription addPeriodicTimeObserver(
      double intervalSeconds, std::function<void(double seconds)> handler) = 0;
};

}  // namespace quendix::settings
