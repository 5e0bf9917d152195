#include "capture/audio/SystemAudioRecorder.h"

#include <cmath>
#include <cstdio>
#include <future>
#include <mutex>
#include <system_error>
#include <utility>

#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "recording_files/TempFileManager.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/RecordingState.h"

namespace quendix {
namespace {

std::string twoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string describeSystemAudioKind(SystemAudioRecordingError::Kind kind) {
  switch (kind) {
    case SystemAudioRecordingError::Kind::writerFailed:
      return "System audio writer failed: ";
    case SystemAudioRecordingError::Kind::notEnabled:
      return "System audio recording is disabled.";
    case SystemAudioRecordingError::Kind::recordingNotStarted:
      return "System audio recording was not started.";
  }
  return "";
}

}  // namespace

SystemAudioRecordingError::SystemAudioRecordingError(Kind kind, std::string description)
    : Error(std::move(description)), kind_(kind) {}

SystemAudioRecordingError::SystemAudioRecordingError(Kind kind)
    : SystemAudioRecordingError(kind, describeSystemAudioKind(kind)) {}

SystemAudioRecordingError SystemAudioRecordingError::writerFailed(std::string message) {
  return {Kind::writerFailed, describeSystemAudioKind(Kind::writerFailed) + message};
}

std::shared_ptr<SystemAudioRecorder> SystemAudioRecorder::create(std::string recordingId, bool isEnabled,
                                                                 Environment environment) {
  return std::shared_ptr<SystemAudioRecorder>(
      new SystemAudioRecorder(std::move(recordingId), isEnabled, environment));
}

SystemAudioRecorder::SystemAudioRecorder(std::string recordingId, bool isEnabled, Environment environment)
    : environment_(environment), isEnabled_(isEnabled), recordingId_(std::move(recordingId)) {}

template <typename F>
auto SystemAudioRecorder::onQueue(F&& work) -> decltype(work()) {
  if (queue_.isCurrent()) return work();
  using R = decltype(work());
  if constexpr (std::is_void_v<R>) {
    queue_.sync([&] { work(); });
  } else {
    std::optional<R> result;
    queue_.sync([&] { result = work(); });
    return std::move(*result);
  }
}

void SystemAudioRecorder::beginReceivingSamples() {
  if (!isEnabled_) return;
  onQueue([&] {
    isReceivingSamples_ = true;
    timeline_.reset();
  });
  Logger::info("SystemAudioRecorder: ready to receive audio from main screen stream");
}

bool SystemAudioRecorder::isWriting() const {
  return writer_ && writer_->status() == SystemAudioWriter::Status::writing;
}

void SystemAudioRecorder::alignToPicture(PictureStart pictureStart) {
  onQueue([&] { pictureStart_ = std::move(pictureStart); });
}

bool SystemAudioRecorder::anchorToPicture() {
  if (const auto start = pictureStart_();
      start && (!usedPictureStart_ || *start > *usedPictureStart_)) {
    usedPictureStart_ = start;
    pictureStartPTS_ = Time(static_cast<std::int64_t>(std::llround(*start * 1e9)));
    return true;
  }
  const Time waited = awaitingPicture_.back().presentationTime +
                      awaitingPicture_.back().duration() -
                      awaitingPicture_.front().presentationTime;
  if (waited <
      std::chrono::duration_cast<Time>(std::chrono::duration<double>(kMaxWaitForPictureSeconds))) {
    return false;
  }
  Logger::warning("SystemAudioRecorder: no video frame after " +
                  twoDecimals(kMaxWaitForPictureSeconds) +
                  "s of audio — the file starts at its first buffer");
  pictureStartPTS_ = awaitingPicture_.front().presentationTime;
  return true;
}

void SystemAudioRecorder::processSampleBuffer(const SystemAudioBuffer& delivered) {
  if (!isEnabled_ || !delivered.dataReady) return;
  SystemAudioBuffer buffer = delivered;
  if (buffer.hasFormat()) {
    // Every buffer is counted, those of a pause too, so that the count
    // stays whole for the stamps after it.
    const double estimate = std::chrono::duration<double>(delivered.presentationTime).count();
    const double stamp = timeline_.stamp(estimate, buffer.frames(), buffer.sampleRate);
    buffer.presentationTime = Time(static_cast<std::int64_t>(std::llround(stamp * 1e9)));
  }
  if (!isReceivingSamples_ || isPaused_) return;
  // Sound captured during the cut pause that arrives after the resume.
  if (cutEnd_ && buffer.presentationTime < *cutEnd_) return;
  if (pictureStart_ && !pictureStartPTS_) {
    awaitingPicture_.push_back(buffer);
    if (!anchorToPicture()) return;
    std::deque<SystemAudioBuffer> waiting;
    waiting.swap(awaitingPicture_);
    for (const auto& held : waiting) writeSampleBuffer(held);
    return;
  }
  writeSampleBuffer(buffer);
}

void SystemAudioRecorder::writeSampleBuffer(const SystemAudioBuffer& buffer) {
  if (!writer_) {
    try {
      setupWriter(buffer);
    } catch (...) {
      Logger::error("SystemAudioRecorder: sample handling failed — " + localizedDescription(std::current_exception()));
      return;
    }
  }
  if (isWriting()) enqueueOrAppend(buffer);
}

void SystemAudioRecorder::setupWriter(const SystemAudioBuffer& buffer) {
  if (!buffer.hasFormat()) throw SystemAudioRecordingError::writerFailed("Missing audio format description");
  outputURL_ = environment_.tempFiles.createTempFile("system-audio", "m4a", recordingId_);
  auto made = environment_.writers.createWriter(*outputURL_, buffer.sampleRate, buffer.channels);
  if (!made.ok() || !made.value) {
    throw SystemAudioRecordingError::writerFailed("Could not add audio input to writer");
  }
  if (!made.value->startWriting()) {
    throw SystemAudioRecordingError::writerFailed(made.value->errorDescription().value_or("startWriting failed"));
  }
  writer_ = std::move(made.value);
  startPTS_.reset();
  Logger::info("SystemAudioRecorder: writer initialized from stream audio format");
}

void SystemAudioRecorder::enqueueOrAppend(const SystemAudioBuffer& buffer) {
  if (writer_->isReadyForMoreMediaData()) {
    appendSampleBuffer(buffer);
    drainPendingSampleBuffers();
    return;
  }
  if (pendingSampleBuffers_.size() >= kMaxPendingSampleBuffers) {
    pendingSampleBuffers_.pop_front();
    ++droppedSampleCount_;
  }
  pendingSampleBuffers_.push_back(buffer);
}

void SystemAudioRecorder::drainPendingSampleBuffers() {
  while (writer_ && writer_->isReadyForMoreMediaData() && !pendingSampleBuffers_.empty()) {
    const SystemAudioBuffer next = std::move(pendingSampleBuffers_.front());
    pendingSampleBuffers_.pop_front();
    appendSampleBuffer(next);
  }
}

void SystemAudioRecorder::appendSampleBuffer(const SystemAudioBuffer& buffer) {
  if (!isWriting() || !writer_->isReadyForMoreMediaData()) return;
  const Time pts = buffer.presentationTime;
  lastRawAudioPTS_ = pts;
  if (measurePauseGapOnNextSample_ && pauseAnchorAudioPTS_) {
    const Time gap = pts - *pauseAnchorAudioPTS_;
    if (gap > Time{0}) totalPausedDuration_ += gap;
    measurePauseGapOnNextSample_ = false;
    pauseAnchorAudioPTS_.reset();
  }
  if (!startPTS_) startPTS_ = pictureStartPTS_.value_or(pts);
  Time outputTime = (pts - *startPTS_) - totalPausedDuration_;
  if (outputTime + buffer.duration() <= Time{0}) return;
  lastRawAudioEnd_ = pts + buffer.duration();
  SystemAudioBuffer part = buffer;
  if (outputTime < Time{0}) {
    // Sound from before the file's start: only what follows it is written.
    const auto skip = static_cast<std::uint64_t>(
        std::ceil(double((-outputTime).count()) * buffer.sampleRate / 1e9));
    if (skip >= buffer.frames()) return;
    part.samples = std::make_shared<const std::vector<std::int16_t>>(
        buffer.samples->begin() + static_cast<std::ptrdiff_t>(skip * buffer.channels),
        buffer.samples->end());
    outputTime = Time{0};
  }
  if (writer_->append(part, outputTime)) {
    if (++appendedSampleCount_ == 1) Logger::success("SystemAudioRecorder: first audio sample appended");
  } else {
    Logger::warning("SystemAudioRecorder: failed to append audio sample");
    ++droppedSampleCount_;
  }
}

void SystemAudioRecorder::pause(std::optional<double> pausedAtHostSeconds) {
  if (!isEnabled_) return;
  onQueue([&] {
    if (!isReceivingSamples_ || isPaused_) return;
    isPaused_ = true;
    // The gap is measured from where the last buffer ended, so the first
    // buffer after the resume follows it instead of repeating its time.
    pauseAnchorAudioPTS_ = lastRawAudioEnd_;
    measurePauseGapOnNextSample_ = false;
    pauseStart_.reset();
    if (pausedAtHostSeconds) {
      pauseStart_ =
          std::chrono::duration_cast<Time>(std::chrono::duration<double>(*pausedAtHostSeconds));
    }
  });
}

void SystemAudioRecorder::resume(std::optional<double> pausedSeconds) {
  if (!isEnabled_) return;
  onQueue([&] {
    if (!isReceivingSamples_ || !isPaused_) return;
    isPaused_ = false;
    if (pausedSeconds && pauseStart_ && startPTS_) {
      // The recording's one measure of the pause: the buffers keep coming
      // through it, so cutting that span of their times cuts what the
      // picture cuts.
      const auto span = std::chrono::duration_cast<Time>(
          std::chrono::duration<double>(std::max(0.0, *pausedSeconds)));
      totalPausedDuration_ += span;
      cutEnd_ = *pauseStart_ + span;
      pauseAnchorAudioPTS_.reset();
      measurePauseGapOnNextSample_ = false;
    } else {
      measurePauseGapOnNextSample_ = pauseAnchorAudioPTS_.has_value();
    }
    pauseStart_.reset();
  });
}

void SystemAudioRecorder::resetForRestart() {
  if (!isEnabled_) return;
  onQueue([&] {
    tearDownWriter();
    hasFinalizedWriter_ = false;
    timeline_.reset();
    startPTS_.reset();
    pictureStartPTS_.reset();
    awaitingPicture_.clear();
    pauseAnchorAudioPTS_.reset();
    pauseStart_.reset();
    cutEnd_.reset();
    lastRawAudioPTS_.reset();
    lastRawAudioEnd_.reset();
    measurePauseGapOnNextSample_ = false;
    pendingSampleBuffers_.clear();
    droppedSampleCount_ = 0;
    totalPausedDuration_ = Time{0};
    isPaused_ = false;
    appendedSampleCount_ = 0;
    isReceivingSamples_ = true;
  });
}

void SystemAudioRecorder::cancel() {
  if (!isEnabled_) return;
  queue_.async([self = shared_from_this()] {
    self->tearDownWriter();
    self->isReceivingSamples_ = false;
    self->hasFinalizedWriter_ = false;
  });
}

void SystemAudioRecorder::tearDownWriter() {
  pendingSampleBuffers_.clear();
  writer_.reset();
  startPTS_.reset();
  if (outputURL_) {
    std::error_code ignored;
    std::filesystem::remove(*outputURL_, ignored);
    outputURL_.reset();
  }
}

void SystemAudioRecorder::prepareForCompletion() {
  if (!isEnabled_ || onQueue([&] { return hasFinalizedWriter_; })) return;
  auto promise = std::make_shared<std::promise<std::exception_ptr>>();
  auto once = std::make_shared<std::once_flag>();
  Continuation resume = [promise, once](std::exception_ptr error) {
    std::call_once(*once, [&] { promise->set_value(error); });
  };
  auto outcome = promise->get_future();
  queue_.async([weak = weak_from_this(), resume] {
    if (auto self = weak.lock()) {
      self->finalizeWriter(resume);
    } else {
      resume(nullptr);
    }
  });
  if (auto error = outcome.get()) std::rethrow_exception(error);
}

void SystemAudioRecorder::finalizeWriter(Continuation continuation) {
  isReceivingSamples_ = false;
  drainPendingSampleBuffers();
  if (droppedSampleCount_ > 0) {
    Logger::warning("SystemAudioRecorder: dropped " + std::to_string(droppedSampleCount_) +
                    " audio sample(s) due to backpressure");
  }
  if (appendedSampleCount_ == 0 || !writer_) {
    tearDownWriter();
    hasFinalizedWriter_ = true;
    continuation(nullptr);
    return;
  }
  using Status = SystemAudioWriter::Status;
  const Status status = writer_->status();
  if (hasFinalizedWriter_ || status == Status::completed) {
    hasFinalizedWriter_ = true;
    continuation(nullptr);
    return;
  }
  if (status == Status::failed) {
    const std::string message = writer_->errorDescription().value_or("unknown writer failure");
    tearDownWriter();
    hasFinalizedWriter_ = true;
    continuation(std::make_exception_ptr(SystemAudioRecordingError::writerFailed(message)));
    return;
  }
  if (status == Status::writing) {
    writer_->finishWriting([weak = weak_from_this(), continuation] {
      auto self = weak.lock();
      if (!self) {
        continuation(nullptr);
        return;
      }
      self->queue_.async([self, continuation] {
        self->hasFinalizedWriter_ = true;
        if (self->writer_ && self->writer_->status() == Status::failed && self->writer_->errorDescription()) {
          continuation(std::make_exception_ptr(
              SystemAudioRecordingError::writerFailed(*self->writer_->errorDescription())));
          return;
        }
        const double duration = self->writer_ ? self->writer_->durationSeconds() : 0;
        Logger::success("SystemAudioRecorder: writer finalized (" + std::to_string(self->appendedSampleCount_) +
                        " samples, " + twoDecimals(duration > 0 ? duration : 0) + "s)");
        continuation(nullptr);
      });
    });
    return;
  }
  Logger::warning("SystemAudioRecorder: unexpected writer status " + std::to_string(static_cast<int>(status)) +
                  " — keeping file if present");
  hasFinalizedWriter_ = true;
  continuation(nullptr);
}

std::optional<std::filesystem::path> SystemAudioRecorder::complete() {
  if (!isEnabled_) return std::nullopt;
  if (!onQueue([&] { return hasFinalizedWriter_; })) prepareForCompletion();
  return onQueue([&]() -> std::optional<std::filesystem::path> {
    std::error_code error;
    if (appendedSampleCount_ > 0 && outputURL_ && std::filesystem::exists(*outputURL_, error)) {
      const auto size = std::filesystem::file_size(*outputURL_, error);
      if (!error && size > 0) {
        const double duration = writer_ ? writer_->durationSeconds() : 0;
        Logger::success("SystemAudioRecorder: ready for upload — " + std::to_string(appendedSampleCount_) +
                        " samples, " + std::to_string(size) + " bytes, duration=" +
                        twoDecimals(duration > 0 ? duration : 0) + "s at " + outputURL_->filename().string());
        return outputURL_;
      }
    }
    Logger::warning("SystemAudioRecorder: no system audio file to upload (samples=" +
                    std::to_string(appendedSampleCount_) + ")");
    tearDownWriter();
    return std::nullopt;
  });
}

std::int64_t SystemAudioRecorder::appendedSampleCount() {
  return onQueue([&] { return appendedSampleCount_; });
}

std::int64_t SystemAudioRecorder::droppedSampleCount() {
  return onQueue([&] { return droppedSampleCount_; });
}

bool SystemAudioRecorder::isPaused() {
  return onQueue([&] { return isPaused_; });
}

AudioStatus attachSystemAudioOutput(SystemAudioCapture& capture,
                                    const std::shared_ptr<SystemAudioRecorder>& recorder) {
  if (!recorder || !recorder->isEnabled()) return audio_status::kNoError;
  std::weak_ptr<SystemAudioRecorder> weak = recorder;
  const AudioStatus status =
      capture.start(recorder->sampleHandlerQueue(), [weak](const SystemAudioBuffer& buffer) {
        if (auto target = weak.lock()) target->processSampleBuffer(buffer);
      });
  if (status != audio_status::kNoError) return status;
  recorder->beginReceivingSamples();
  Logger::info("System audio output attached to main screen capture stream");
  return status;
}

// ---- The operation ----

namespace {

bool settingOn(RecordingState& state) {
  return state.userDefaults.boolForKey(std::string(RecordingPreferences::kSystemAudioKey));
}

}  // namespace

void SystemAudioRecordingOperation::showSkippedNoticeIfNeeded(const RecordingPreferences& preferences,
                                                              RecordingState& state) {
  if (!settingOn(state) || preferences.isSystemAudioEnabled()) return;
  if (preferences.isMicrophoneEnabled()) {
    Logger::info(
        "System audio skipped — you're on speakers with the mic on, so your mic already captures those "
        "sounds.");
  }
}

void SystemAudioRecordingOperation::prepareForCapture(RecordingState& state,
                                                      const RecordingPreferences& preferences,
                                                      SystemAudioRecorder::Environment environment) {
  const auto recordingId = state.userDefaults.stringForKey(std::string(RecordingState::kRecordingIdKey));
  if (!recordingId) {
    Logger::error("Cannot prepare system audio: recordingId is nil");
    return;
  }
  auto recorder = SystemAudioRecorder::create(*recordingId, preferences.isSystemAudioEnabled(), environment);
  recorder->alignToPicture([state = &state] { return state->videoFirstFrameHostTime(); });
  state.systemAudioRecorder = recorder;
  if (recorder->isEnabled()) {
    Logger::info("System audio recorder prepared for main stream attachment");
    return;
  }
  if (settingOn(state) && preferences.isMicrophoneEnabled()) {
    Logger::info(
        "System audio skipped — you're on speakers with the mic on, so your mic already captures those "
        "sounds.");
  } else {
    Logger::info("System audio disabled — continuing without system audio capture");
  }
  state.systemAudioRecorder.reset();
}

void SystemAudioRecordingOperation::startSystemAudioRecording(RecordingState& state) {
  if (state.systemAudioRecorder && state.systemAudioRecorder->isEnabled()) {
    Logger::success("System audio recording started");
  }
}

void SystemAudioRecordingOperation::resumeRecording(RecordingState& state) {
  if (auto recorder = state.systemAudioRecorder) recorder->resume();
}

}  // namespace quendix
