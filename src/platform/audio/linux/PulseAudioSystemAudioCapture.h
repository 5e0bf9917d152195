#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/SystemAudioCapture.h"
#include "platform/audio/linux/PulseAudioCaptureTime.h"
#include "platform/audio/linux/PulseAudioConnection.h"

namespace quendix {

// The default sink's monitor as system audio: a PulseAudio record stream on
// "@DEFAULT_MONITOR@" at 48 kHz stereo, signed 16-bit, in 10 ms fragments.
// Buffers are stamped on the host clock with the time their first sample is
// heard, as the server's latest timing report puts it; the recorder keeps
// those estimates steady.
class PulseAudioSystemAudioCapture final : public SystemAudioCapture {
 public:
  static constexpr std::uint32_t kRate = 48'000;
  static constexpr std::uint8_t kChannels = 2;

  explicit PulseAudioSystemAudioCapture(std::shared_ptr<PulseAudioConnection> connection);
  ~PulseAudioSystemAudioCapture() override;

  AudioStatus start(DispatchQueue& queue, Handler handler) override;
  void stop() override;

 private:
  static void streamRead(pa_stream* stream, std::size_t bytes, void* self);
  static void streamStateChanged(pa_stream* stream, void* self);

  std::shared_ptr<PulseAudioConnection> connection_;
  // Under the loop's lock.
  pa_stream* stream_ = nullptr;
  DispatchQueue* queue_ = nullptr;
  Handler handler_;
  TimingReports timingReports_;
};

}  // namespace quendix
