// The microphone recorder's capture path: everything here runs on the input
// unit's capture thread (PulseAudio's loop) and meets the state machine on
// "AudioRecorderQueue" only through atomics, objects that guard themselves
// and what is set before capture starts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "capture/audio/AudioNumberText.h"
#include "capture/audio/AudioRecordingError.h"
#include "capture/audio/MicrophoneRecorder.h"
#include "foundation/Clock.h"
#include "logging/Logger.h"
#include "recording_session/RecordingState.h"

namespace quendix {

std::atomic<float> microphonePeakLevel{0};

namespace {

constexpr double kFallbackRate = 48'000;
constexpr double kGain = 1.2;

// Counted capture failures are logged off the capture thread.
DispatchQueue& captureLogQueue() {
  static DispatchQueue queue("com.quendix.audio.captureFailureLog");
  return queue;
}

}  // namespace

AudioStatus MicrophoneRecorder::renderInputCallback(const AudioInputSlice& slice) {
  const auto& format = unitConfigurator_.asbd();
  if (!format) return kUninitialized;
  const std::uint32_t frames = slice.frames;
  const std::size_t bytesPerFrame = format->bytesPerFrame;
  const std::size_t size = frames * bytesPerFrame;
  if (frames == 0 || frames > kMaxSliceFrames || bytesPerFrame == 0 || size > kMaxSliceBytes) {
    return kInvalidSlice;
  }
  std::byte* buffer = nullptr;
  std::unique_ptr<std::byte[]> perSlice;
  if (renderBuffer_ && renderBufferCapacity_ >= size) {
    buffer = renderBuffer_.get();
  } else {
    perSlice.reset(new (std::nothrow) std::byte[size]);
    if (!perSlice) {
      Logger::error("AudioBuffer allocation failed for size: " + std::to_string(size));
      report(std::make_exception_ptr(
          AudioRecordingError(AudioRecordingError::Kind::audioBufferAllocationFailed)));
      return kAllocationFailed;
    }
    buffer = perSlice.get();
  }
  std::memset(buffer, 0, size);

  // The unit lends the slice; rendering copies it into the recorder's buffer.
  AudioStatus status = kUninitialized;
  if (unitConfigurator_.audioUnit()) {
    if (!slice.data || slice.bytes != size) {
      status = audio_status::kInvalidParameter;
    } else {
      std::memcpy(buffer, slice.data, size);
      status = audio_status::kNoError;
    }
  }
  if (status != audio_status::kNoError) {
    recordCaptureFailure(status, "AudioUnitRender");
    return audio_status::kNoError;
  }
  // A successful render does not reset the failure count: a run of failed
  // writes must reach the report as a run of failed renders does.
  if (!isArmed_) return audio_status::kNoError;

  if (format->bitsPerChannel == 16 && size >= 2) {
    auto* samples = reinterpret_cast<std::int16_t*>(buffer);
    double peak = 0;
    for (std::size_t i = 0; i < size / 2; ++i) {
      const double scaled = std::clamp(samples[i] * kGain, -32768.0, 32767.0);
      samples[i] = static_cast<std::int16_t>(scaled);
      peak = std::max(peak, std::abs(scaled));
    }
    microphonePeakLevel = static_cast<float>(peak / 32768.0);
  }

  // The capture time of the slice's first frame, not the time it reached
  // us: the companion time line must start where this sound was heard, and
  // the track keeps following the server's reports of it from there.
  const double rate = format->sampleRate > 0 ? format->sampleRate : kFallbackRate;
  const double time = timeline_.stamp(slice.hostTime, frames, rate);
  if (!hasBegunTrack_) {
    services_.recordingState.setCompanionTimelineStartMediaTimeIfUnset(time);
    hasBegunTrack_ = true;
    timeline_.begin(services_.recordingState.companionTimelineStartMediaTime().value_or(time));
  }
  const MicrophoneTimeline::Plan plan = timeline_.place(time, frames, rate);
  if (plan.silenceFrames > 0 || plan.skipFrames > 0) logPlacement(plan, rate);
  if (plan.silenceFrames > 0) {
    if (AudioStatus silence = writeSilence(plan.silenceFrames, *format)) {
      recordCaptureFailure(silence, "ExtAudioFileWriteAsync(silence)");
    }
  }
  if (plan.keepFrames == 0) return audio_status::kNoError;
  const AudioStatus written = fileManager_.writeAsync(
      plan.keepFrames, buffer + plan.skipFrames * bytesPerFrame, plan.keepFrames * bytesPerFrame);
  if (written == audio_status::kNoError) {
    consecutiveCaptureFailures_ = 0;
    if (!hasWrittenFirstSample_.exchange(true)) {
      if (auto semaphore = firstSampleSemaphore_.load()) semaphore->signal();
    }
    currentSampleTime_ = slice.sampleTime;
  } else {
    recordCaptureFailure(written, "ExtAudioFileWriteAsync");
  }
  return audio_status::kNoError;
}

void MicrophoneRecorder::logPlacement(const MicrophoneTimeline::Plan& plan, double rate) {
  const double silence = double(plan.silenceFrames) / rate;
  const double dropped = double(plan.skipFrames) / rate;
  captureLogQueue().async([silence, dropped] {
    Logger::info("Microphone track follows its capture time: " + audioFixed(silence, 3) +
                 "s of silence, " + audioFixed(dropped, 3) + "s of overlapping sound dropped");
  });
}

AudioStatus MicrophoneRecorder::writeSilence(std::int64_t frames, const AudioStreamFormat& format) {
  const std::size_t bytesPerFrame = format.bytesPerFrame
                                        ? format.bytesPerFrame
                                        : 2 * std::max<std::uint32_t>(1, format.channelsPerFrame);
  const std::size_t size = static_cast<std::size_t>(frames) * bytesPerFrame;
  std::unique_ptr<std::byte[]> zeros(new (std::nothrow) std::byte[size]());
  if (!zeros) return kAllocationFailed;
  AudioFileWriter* spoken = fileManager_.spokenAudioFile();
  AudioFileWriter* microphone = fileManager_.microphoneAudioFile();
  const auto count = static_cast<std::uint32_t>(frames);
  if (spoken) {
    if (AudioStatus status = spoken->writeAsync(count, zeros.get(), size)) return status;
  }
  if (!spoken && !microphone) return audio_status::kInvalidFile;
  return microphone ? microphone->writeAsync(count, zeros.get(), size) : audio_status::kNoError;
}

void MicrophoneRecorder::recordCaptureFailure(AudioStatus status, const char* context) {
  const std::int64_t count = ++consecutiveCaptureFailures_;
  const double time = Clock::current().hostTimeSeconds();
  if (time - lastCaptureErrorLogTime_ > 1.0) {
    lastCaptureErrorLogTime_ = time;
    std::string line = std::string(context) + " failed: " + std::to_string(status) +
                       " (consecutive=" + std::to_string(count) + ")";
    captureLogQueue().async([line = std::move(line)] { Logger::error(line); });
  }
  if (count >= kCaptureFailureReportThreshold && !hasReportedCaptureFailure_.exchange(true)) {
    report(std::make_exception_ptr(AudioRecordingError::audioFileWriteFailed(status)));
  }
}

}  // namespace quendix
