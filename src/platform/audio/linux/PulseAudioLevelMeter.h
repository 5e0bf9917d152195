#pragma once

#include <atomic>
#include <memory>

#include "platform/audio/AudioLevelMeter.h"
#include "platform/audio/linux/PulseAudioConnection.h"

namespace quendix {

// A PulseAudio peak-detecting record stream: the server hands over one
// float per 1/15 s, the peak of that span, so measuring costs next to
// nothing. Made with DONT_MOVE, like the capture, so that it measures the
// chosen device or nothing.
class PulseAudioLevelMeter final : public AudioLevelMeter {
 public:
  static constexpr std::uint32_t kRate = 15;

  explicit PulseAudioLevelMeter(std::shared_ptr<PulseAudioConnection> connection);
  ~PulseAudioLevelMeter() override;
  AudioStatus start(AudioDeviceID device) override;
  void stop() override;
  std::optional<float> powerLevel() const override;

 private:
  static void streamRead(pa_stream* stream, std::size_t bytes, void* self);
  static void streamStateChanged(pa_stream* stream, void* self);

  std::shared_ptr<PulseAudioConnection> connection_;
  pa_stream* stream_ = nullptr;  // under the loop's lock
  std::atomic<float> peak_{-1};  // linear; below 0 before the first
};

class PulseAudioLevelMeterFactory final : public AudioLevelMeterFactory {
 public:
  explicit PulseAudioLevelMeterFactory(std::shared_ptr<PulseAudioConnection> connection)
      : connection_(std::move(connection)) {}
  std::unique_ptr<AudioLevelMeter> makeLevelMeter() override {
    return std::make_unique<PulseAudioLevelMeter>(connection_);
  }

 private:
  std::shared_ptr<PulseAudioConnection> connection_;
};

}  // namespace quendix
