#include "platform/audio/linux/PulseAudioInputUnit.h"

#include <algorithm>
#include <cstddef>

#include "foundation/Clock.h"
#include "platform/audio/linux/PulseAudioCaptureTime.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/pulse/PulseLoop.h"

namespace quendix {

PulseAudioInputUnit::PulseAudioInputUnit(std::shared_ptr<PulseAudioConnection> connection)
    : connection_(std::move(connection)) {}

PulseAudioInputUnit::~PulseAudioInputUnit() {
  uninitialize();
}

AudioStatus PulseAudioInputUnit::setDevice(AudioDeviceID device) {
  if (device == 0 || (device & PulseAudioHardware::kSinkBit)) return audio_status::kBadObject;
  sourceIndex_ = device - 1;
  return audio_status::kNoError;
}

AudioStatus PulseAudioInputUnit::setClientFormat(const AudioStreamFormat& format) {
  const bool int16 =
      format.formatID == AudioStreamFormat::kLinearPCM &&
      format.formatFlags ==
          (AudioStreamFormat::kFlagIsSignedInteger | AudioStreamFormat::kFlagIsPacked) &&
      format.bitsPerChannel == 16 && format.bytesPerFrame == 2 * format.channelsPerFrame;
  const bool supported = int16 && (format.channelsPerFrame == 1 || format.channelsPerFrame == 2) &&
                         format.sampleRate >= 8'000 && format.sampleRate <= 192'000;
  if (!supported) return audio_status::kInvalidParameter;
  sampleSpec_ = pa_sample_spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(format.sampleRate),
                               static_cast<std::uint8_t>(format.channelsPerFrame)};
  return audio_status::kNoError;
}

AudioStatus PulseAudioInputUnit::setInputCallback(InputCallback callback) {
  callback_ = std::move(callback);
  return audio_status::kNoError;
}

AudioStatus PulseAudioInputUnit::initialize() {
  if (!sourceIndex_ || !sampleSpec_) return audio_status::kInvalidParameter;
  PulseAudioConnection::Lock lock(*connection_);
  if (stream_) return audio_status::kNoError;
  if (!connection_->isReady()) return audio_status::kUnavailable;
  const std::string sourceName =
      pulse::sourceName(connection_->mainloop(), connection_->context(), *sourceIndex_);
  if (sourceName.empty()) return audio_status::kBadObject;

  stream_ = pa_stream_new(connection_->context(), "Quendix microphone", &*sampleSpec_, nullptr);
  if (!stream_) return connection_->lastError();
  pa_stream_set_state_callback(stream_, streamStateChanged, this);
  pa_stream_set_read_callback(stream_, streamRead, this);
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.fragsize =
      static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentMicroseconds, &*sampleSpec_));
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                                    PA_STREAM_START_CORKED | kCaptureTimingFlags);
  return connection_->connectRecordStream(stream_, sourceName.c_str(), attributes, flags);
}

AudioStatus PulseAudioInputUnit::cork(bool corked) {
  PulseAudioConnection::Lock lock(*connection_);
  if (!stream_) return audio_status::kInvalidParameter;
  running_ = !corked;
  const bool done = connection_->await(pa_stream_cork(
      stream_, corked ? 1 : 0,
      [](pa_stream*, int, void* c) { static_cast<PulseAudioConnection*>(c)->signal(); },
      connection_.get()));
  return done ? audio_status::kNoError : connection_->lastError();
}

AudioStatus PulseAudioInputUnit::start() {
  return cork(false);
}

AudioStatus PulseAudioInputUnit::stop() {
  return cork(true);
}

AudioStatus PulseAudioInputUnit::uninitialize() {
  PulseAudioConnection::Lock lock(*connection_);
  if (!stream_) return audio_status::kNoError;
  running_ = false;
  PulseAudioConnection::releaseRecordStream(stream_);
  return audio_status::kNoError;
}

void PulseAudioInputUnit::streamStateChanged(pa_stream*, void* self) {
  static_cast<PulseAudioInputUnit*>(self)->connection_->signal();
}

void PulseAudioInputUnit::streamRead(pa_stream* stream, std::size_t, void* self) {
  auto* unit = static_cast<PulseAudioInputUnit*>(self);
  const std::uint32_t frameBytes = 2u * unit->sampleSpec_->channels;
  const double rate = unit->sampleSpec_->rate;
  unit->timingReports_.keepFresh(stream, Clock::current().hostTimeSeconds());
  while (pa_stream_readable_size(stream) > 0) {
    const double captured = nextSampleCaptureTime(stream, Clock::current().hostTimeSeconds());
    const void* data = nullptr;
    std::size_t size = 0;
    if (pa_stream_peek(stream, &data, &size) < 0 || size == 0) return;
    // A hole (data lost by the server) carries no samples; it is skipped.
    if (data && unit->running_ && unit->callback_) {
      const auto* bytes = static_cast<const std::byte*>(data);
      std::uint64_t frames = size / frameBytes;  // the server hands whole frames
      double hostTime = captured;
      while (frames > 0) {
        const auto slice = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(frames, AudioInputUnit::kMaxSliceFrames));
        unit->callback_(AudioInputSlice{bytes, slice, slice * frameBytes, hostTime,
                                        static_cast<double>(unit->framesDelivered_)});
        unit->framesDelivered_ += slice;
        hostTime += slice / rate;
        bytes += static_cast<std::size_t>(slice) * frameBytes;
        frames -= slice;
      }
    }
    pa_stream_drop(stream);
  }
}

AudioPropertyRead<std::unique_ptr<AudioInputUnit>> PulseAudioInputUnitFactory::makeInputUnit() {
  if (!connection_) return {audio_status::kUnavailable, nullptr};
  {
    PulseAudioConnection::Lock lock(*connection_);
    if (!connection_->isReady()) return {audio_status::kUnavailable, nullptr};
  }
  return {audio_status::kNoError, std::make_unique<PulseAudioInputUnit>(connection_)};
}

}  // namespace quendix
