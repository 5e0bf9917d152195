#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/audio/AudioLevelMeter.h"

namespace quendix {

// Level meters held in memory: the test sets the level every running meter
// reports and reads which devices were started. Thread-safe.
class FakeAudioLevelMeterFactory final : public AudioLevelMeterFactory {
 public:
  void setPowerLevel(std::optional<float> decibels) {
    std::lock_guard lock(shared_->mutex);
    shared_->level = decibels;
  }
  std::vector<AudioDeviceID> started() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->started;
  }
  int running() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->running;
  }

  std::unique_ptr<AudioLevelMeter> makeLevelMeter() override { return std::make_unique<Meter>(shared_); }

 private:
  struct Shared {
    mutable std::mutex mutex;
    std::optional<float> level;
    std::vector<AudioDeviceID> started;
    int running = 0;
  };
  class Meter final : public AudioLevelMeter {
   public:
    explicit Meter(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    ~Meter() override { stop(); }
    AudioStatus start(AudioDeviceID device) override {
      std::lock_guard lock(shared_->mutex);
      shared_->started.push_back(device);
      if (!running_) ++shared_->running;
      running_ = true;
      return audio_status::kNoError;
    }
    void stop() override {
      std::lock_guard lock(shared_->mutex);
      if (running_) --shared_->running;
      running_ = false;
    }
    std::optional<float> powerLevel() const override {
      std::lock_guard lock(shared_->mutex);
      return running_ ? shared_->level : std::nullopt;
    }

   private:
    std::shared_ptr<Shared> shared_;
    bool running_ = false;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace quendix
