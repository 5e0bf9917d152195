#include "platform/audio/linux/PulseAudioSystemAudioCapture.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/Clock.h"
#include "platform/audio/linux/PulseAudioCaptureTime.h"

namespace quendix {

namespace {
constexpr std::uint32_t kFragmentMicroseconds = 10'000;
}

PulseAudioSystemAudioCapture::PulseAudioSystemAudioCapture(
    std::shared_ptr<PulseAudioConnection> connection)
    : connection_(std::move(connection)) {}

PulseAudioSystemAudioCapture::~PulseAudioSystemAudioCapture() {
  stop();
}

AudioStatus PulseAudioSystemAudioCapture::start(DispatchQueue& queue, Handler handler) {
  if (!connection_) return audio_status::kUnavailable;
  PulseAudioConnection::Lock lock(*connection_);
  if (stream_) return audio_status::kNoError;
  if (!connection_->isReady()) return audio_status::kUnavailable;
  queue_ = &queue;
  handler_ = std::move(handler);
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, kChannels};
  stream_ = pa_stream_new(connection_->context(), "Quendix system audio", &spec, nullptr);
  if (!stream_) return connection_->lastError();
  pa_stream_set_state_callback(stream_, streamStateChanged, this);
  pa_stream_set_read_callback(stream_, streamRead, this);
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentMicroseconds, &spec));
  return connection_->connectRecordStream(
      stream_, "@DEFAULT_MONITOR@", attributes,
      static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | kCaptureTimingFlags));
}

void PulseAudioSystemAudioCapture::stop() {
  if (!connection_) return;
  PulseAudioConnection::Lock lock(*connection_);
  if (!stream_) return;
  PulseAudioConnection::releaseRecordStream(stream_);
  handler_ = nullptr;
  queue_ = nullptr;
}

void PulseAudioSystemAudioCapture::streamStateChanged(pa_stream*, void* self) {
  static_cast<PulseAudioSystemAudioCapture*>(self)->connection_->signal();
}

void PulseAudioSystemAudioCapture::streamRead(pa_stream* stream, std::size_t, void* self) {
  auto* capture = static_cast<PulseAudioSystemAudioCapture*>(self);
  constexpr std::size_t kFrameBytes = 2 * kChannels;
  capture->timingReports_.keepFresh(stream, Clock::current().hostTimeSeconds());
  while (pa_stream_readable_size(stream) > 0) {
    const double heard = nextSampleCaptureTime(stream, Clock::current().hostTimeSeconds());
    const void* data = nullptr;
    std::size_t size = 0;
    if (pa_stream_peek(stream, &data, &size) < 0 || size == 0) return;
    const std::uint64_t frames = size / kFrameBytes;
    if (data && capture->handler_ && capture->queue_) {
      auto samples = std::make_shared<std::vector<std::int16_t>>(frames * kChannels);
      std::memcpy(samples->data(), data, frames * kFrameBytes);
      SystemAudioBuffer buffer;
      buffer.samples = std::move(samples);
      buffer.sampleRate = kRate;
      buffer.channels = kChannels;
      buffer.presentationTime =
          SystemAudioBuffer::Time(static_cast<std::int64_t>(std::llround(heard * 1e9)));
      capture->queue_->async([handler = capture->handler_, buffer] { handler(buffer); });
    }
    pa_stream_drop(stream);
  }
}

}  // namespace quendix
