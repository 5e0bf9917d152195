#pragma once

#include <atomic>
#include <memory>

#include "platform/audio/SoundServer.h"
#include "platform/audio/fake/FakeAudioHardware.h"
#include "platform/audio/fake/FakeAudioInputUnit.h"
#include "platform/audio/fake/FakeAudioLevelMeter.h"

namespace quendix {

// A sound server held in memory: the fakes of its devices, inputs and
// meters, and system-audio captures that deliver nothing. Counts what it
// served, so a test can see who took it. Thread-safe.
class FakeSoundServer final : public SoundServer {
 public:
  FakeAudioHardware devices;
  FakeAudioInputUnitFactory units;
  FakeAudioLevelMeterFactory meters;

  AudioHardware& hardware() override {
    ++hardwareTaken_;
    return devices;
  }
  AudioInputUnitFactory& inputUnits() override {
    ++inputUnitsTaken_;
    return units;
  }
  AudioLevelMeterFactory& levelMeters() override {
    ++levelMetersTaken_;
    return meters;
  }
  std::unique_ptr<SystemAudioCapture> makeSystemAudioCapture() override {
    ++systemAudioCapturesMade_;
    return std::make_unique<Capture>();
  }

  int hardwareTaken() const { return hardwareTaken_; }
  int inputUnitsTaken() const { return inputUnitsTaken_; }
  int levelMetersTaken() const { return levelMetersTaken_; }
  int systemAudioCapturesMade() const { return systemAudioCapturesMade_; }

 private:
  class Capture final : public SystemAudioCapture {
   public:
    AudioStatus start(DispatchQueue&, Handler) override { return audio_status::kNoError; }
    void stop() override {}
  };

  std::atomic<int> hardwareTaken_{0};
  std::atomic<int> inputUnitsTaken_{0};
  std::atomic<int> levelMetersTaken_{0};
  std::atomic<int> systemAudioCapturesMade_{0};
};

}  // namespace quendix
