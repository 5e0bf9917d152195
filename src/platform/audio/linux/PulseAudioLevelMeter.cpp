#include "platform/audio/linux/PulseAudioLevelMeter.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/pulse/PulseLoop.h"

namespace quendix {

PulseAudioLevelMeter::PulseAudioLevelMeter(std::shared_ptr<PulseAudioConnection> connection)
    : connection_(std::move(connection)) {}

PulseAudioLevelMeter::~PulseAudioLevelMeter() {
  stop();
}

AudioStatus PulseAudioLevelMeter::start(AudioDeviceID device) {
  if (!connection_) return audio_status::kUnavailable;
  if (device == 0 || (device & PulseAudioHardware::kSinkBit)) return audio_status::kBadObject;
  PulseAudioConnection::Lock lock(*connection_);
  if (stream_) return audio_status::kNoError;
  if (!connection_->isReady()) return audio_status::kUnavailable;
  const std::string sourceName =
      pulse::sourceName(connection_->mainloop(), connection_->context(), device - 1);
  if (sourceName.empty()) return audio_status::kBadObject;

  const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
  stream_ = pa_stream_new(connection_->context(), "Quendix level meter", &spec, nullptr);
  if (!stream_) return connection_->lastError();
  pa_stream_set_state_callback(stream_, streamStateChanged, this);
  pa_stream_set_read_callback(stream_, streamRead, this);
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.fragsize = sizeof(float);
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT |
                                                    PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  return connection_->connectRecordStream(stream_, sourceName.c_str(), attributes, flags);
}

void PulseAudioLevelMeter::stop() {
  if (!connection_) return;
  PulseAudioConnection::Lock lock(*connection_);
  if (!stream_) return;
  PulseAudioConnection::releaseRecordStream(stream_);
  peak_ = -1;
}

std::optional<float> PulseAudioLevelMeter::powerLevel() const {
  const float peak = peak_;
  if (peak < 0) return std::nullopt;
  return peak > 0 ? 20 * std::log10(peak) : -160.0f;
}

void PulseAudioLevelMeter::streamStateChanged(pa_stream*, void* self) {
  static_cast<PulseAudioLevelMeter*>(self)->connection_->signal();
}

void PulseAudioLevelMeter::streamRead(pa_stream* stream, std::size_t, void* self) {
  auto* meter = static_cast<PulseAudioLevelMeter*>(self);
  while (pa_stream_readable_size(stream) > 0) {
    const void* data = nullptr;
    std::size_t size = 0;
    if (pa_stream_peek(stream, &data, &size) < 0 || size == 0) return;
    if (data && size >= sizeof(float)) {
      float last;
      std::memcpy(&last, static_cast<const char*>(data) + size - sizeof(float), sizeof(float));
      meter->peak_ = std::fabs(last);
    }
    pa_stream_drop(stream);
  }
}

}  // namespace quendix
