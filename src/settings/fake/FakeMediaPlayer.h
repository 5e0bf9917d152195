#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "settings/MediaPlayer.h"

namespace quendix::settings {

// Records what the tour asks of its player; the test moves the time.
class FakeMediaPlayer final : public MediaPlayer {
 public:
  void play() override;
  void pause() override;
  void seek(double seconds) override;
  bool isPlaying() const override { return playing; }
  void setPreventsDisplaySleepDuringPlayback(bool prevents) override {
    preventsDisplaySleep = prevents;
  }
  [[nodiscard]] Subscription addPeriodicTimeObserver(
      double intervalSeconds, std::function<void(double)> handler) override;

  // Sets the time and calls every observer with it, as a tick would.
  void tick(double seconds);
  std::size_t observerCount() const { return observers_.size(); }

  bool playing = false;
  bool preventsDisplaySleep = false;
  double time = 0;
  double lastInterval = 0;
  // "play", "pause" and "seek <seconds>", in order.
  std::vector<std::string> calls;

 private:
  int nextId_ = 0;
  std::map<int, std::function<void(double)>> observers_;
};

}  // namespace quendix::settings
