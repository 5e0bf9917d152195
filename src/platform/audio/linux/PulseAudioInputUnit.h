#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/audio/AudioInputUnit.h"
#include "platform/audio/linux/PulseAudioCaptureTime.h"
#include "platform/audio/linux/PulseAudioConnection.h"

namespace quendix {

// An input unit over a PulseAudio record stream.
//
// The stream asks for signed 16-bit samples at the client format's rate and
// channel count (the server converts from the source's own format) in
// fragments of 10 ms, and is made with DONT_MOVE so that losing the source
// fails the stream instead of moving it to another microphone. Start and
// stop uncork and cork it. The read callback runs on PulseAudio's loop
// thread: it hands what arrived to the input callback in slices of at most
// 4096 frames and returns; the callback must not block that thread.
//
// `stop` and destruction take the loop's lock, which the read callback holds
// while it runs, so no slice is delivered once they return.
class PulseAudioInputUnit final : public AudioInputUnit {
 public:
  // Fragment length asked of the server: short enough that a slice is ready
  // every 10 ms (the level meter and the first-sample watchdog see sound at
  // once), long enough that a stream costs the server few wake-ups.
  static constexpr std::uint32_t kFragmentMicroseconds = 10'000;

  explicit PulseAudioInputUnit(std::shared_ptr<PulseAudioConnection> connection);
  ~PulseAudioInputUnit() override;

  AudioStatus setDevice(AudioDeviceID device) override;
  AudioStatus setClientFormat(const AudioStreamFormat& format) override;
  AudioStatus setInputCallback(InputCallback callback) override;
  AudioStatus initialize() override;
  AudioStatus start() override;
  AudioStatus stop() override;
  AudioStatus uninitialize() override;

 private:
  static void streamRead(pa_stream* stream, std::size_t bytes, void* self);
  static void streamStateChanged(pa_stream* stream, void* self);
  AudioStatus cork(bool corked);

  std::shared_ptr<PulseAudioConnection> connection_;
  std::optional<std::uint32_t> sourceIndex_;
  std::optional<pa_sample_spec> sampleSpec_;
  InputCallback callback_;
  // Under the loop's lock.
  pa_stream* stream_ = nullptr;
  bool running_ = false;
  std::uint64_t framesDelivered_ = 0;
  TimingReports timingReports_;
};

// Makes PulseAudio input units on one connection.
class PulseAudioInputUnitFactory final : public AudioInputUnitFactory {
 public:
  explicit PulseAudioInputUnitFactory(std::shared_ptr<PulseAudioConnection> connection)
      : connection_(std::move(connection)) {}
  AudioPropertyRead<std::unique_ptr<AudioInputUnit>> makeInputUnit() override;

 private:
  std::shared_ptr<PulseAudioConnection> connection_;
};

}  // namespace quendix
