#pragma once

#include <atomic>

#include "platform/sound/SoundClip.h"

namespace quendix {

// Counts plays; plays nothing.
class FakeSoundClip final : public SoundClip {
 public:
  explicit FakeSoundClip(double duration) : duration_(duration) {}

  double durationSeconds() const override { return duration_; }
  void setVolume(float volume) override { volume_.store(volume); }
  void playFromStart() override { plays_.fetch_add(1); }

  float volume() const { return volume_.load(); }
  int plays() const { return plays_.load(); }

 private:
  double duration_;
  std::atomic<float> volume_{1.0F};
  std::atomic<int> plays_{0};
};

}  // namespace quendix
