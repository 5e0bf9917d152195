#include "capture/screen/ScreenCaptureRecorder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

#include "capture/screen/DisplayConfiguration.h"
#include "capture/screen/NumberText.h"
#include "capture/screen/ScreenRecordingError.h"
#include "capture/screen/VideoConfiguration.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "recording_files/TempFileManager.h"
#include "recording_session/RecordingState.h"

namespace quendix {

namespace {

constexpr Logger::Component kRecordingCompletionLog{"RECORDING_COMPLETION"};
constexpr Logger::Component kStreamOutputLog{"STREAM_OUTPUT"};
constexpr Logger::Component kScreenRecorderLog{"SCREEN_RECORDER"};

double wallSeconds() {
  return std::chrono::duration<double>(Clock::current().wallNow().time_since_epoch()).count();
}

int statusNumber(AssetWriterStatus status) {
  return static_cast<int>(status);
}

template <typename E>
std::exception_ptr failure(E error) {
  return std::make_exception_ptr(std::move(error));
}

std::exception_ptr writerErrorOr(const AssetWriter& writer, const std::string& text) {
  if (auto error = writer.error()) return failure(*error);
  return failure(ScreenRecordingError(text));
}

}  // namespace

// The delegate of every stream the recorder makes; streams hold it weakly.
class ScreenCaptureRecorder::StreamStopObserver final : public CaptureStreamDelegate {
 public:
  std::function<void(const MediaError&)> onStop;
  void streamDidStopWithError(CaptureStream&, const MediaError& error) override {
    if (onStop) onStop(error);
  }
};

namespace {

// One start's completion, taken out exactly once whichever outcome comes
// first; the completion runs outside the lock.
class StartResolution {
 public:
  explicit StartResolution(ScreenCaptureRecorder::StartCompletion completion)
      : completion_(std::move(completion)) {}
  void resolve(ScreenCaptureRecorder::StartResult result) {
    ScreenCaptureRecorder::StartCompletion taken;
    {
      std::lock_guard lock(lock_);
      taken = std::exchange(completion_, nullptr);
    }
    if (taken) taken(std::move(result));
  }

 private:
  std::mutex lock_;
  ScreenCaptureRecorder::StartCompletion completion_;
};

}  // namespace

ScreenCaptureRecorder::ScreenCaptureRecorder(Environment environment)
    : env_(std::move(environment)),
      writerQueue_(std::make_shared<DispatchQueue>(kWriterQueueLabel)),
      sampleQueue_(std::make_shared<DispatchQueue>(kSampleQueueLabel)),
      streamStopObserver_(std::make_shared<StreamStopObserver>()) {}

std::shared_ptr<ScreenCaptureRecorder> ScreenCaptureRecorder::make(Environment environment,
                                                                   Target target) {
  std::shared_ptr<ScreenCaptureRecorder> recorder(
      new ScreenCaptureRecorder(std::move(environment)));
  recorder->construct(target);
  return recorder;
}

std::optional<std::string> ScreenCaptureRecorder::recordingId() const {
  return env_.state.userDefaults.stringForKey(std::string(RecordingState::kRecordingIdKey));
}

std::pair<std::shared_ptr<AssetWriter>, std::shared_ptr<AssetWriterInput>>
ScreenCaptureRecorder::makeWriter(const std::filesystem::path& url, bool restarted) {
  auto writer = env_.writers(url, AssetWriter::FileType::mpeg4);
  writer->setShouldOptimizeForNetworkUse(false);
  writer->setMovieFragmentInterval(MediaTime::make(300, 600));
  auto input = VideoConfiguration::configureVideoSettings(encoderTargetSize_, displayScaleFactor_);
  if (!writer->canAdd(*input)) {
    throw ScreenRecordingError(restarted ? "Can't add input to restarted asset writer"
                                         : "Can't add input to asset writer");
  }
  writer->add(input);
  bool writing = false;
  writerQueue_->sync([&] { writing = writer->startWriting(); });
  if (!writing) {
    if (auto error = writer->error()) throw *error;
    throw ScreenRecordingError(restarted ? "Couldn't start writing to restarted AVAssetWriter"
                                         : "Couldn't start writing to AVAssetWriter");
  }
  return {writer, input};
}

std::shared_ptr<StreamOutput> ScreenCaptureRecorder::makeOutput(
    const std::shared_ptr<AssetWriter>& writer, const std::shared_ptr<AssetWriterInput>& input,
    const char* errorLine) {
  StreamOutput::Environment outputEnvironment = env_.output;
  std::weak_ptr<AssetWriter> weakWriter = writer;
  outputEnvironment.currentWriterState = [weakWriter] {
    auto w = weakWriter.lock();
    return w ? std::make_pair(w->status(), w->error())
             : std::make_pair(AssetWriterStatus::unknown, std::optional<MediaError>());
  };
  auto output = StreamOutput::make(input, writerQueue_, std::move(outputEnvironment));
  std::weak_ptr<ScreenCaptureRecorder> weak = weak_from_this();
  output->setOnFirstFrameProcessed([weak](double hostSeconds) {
    auto self = weak.lock();
    if (!self) return;
    // The companion tracks and the events align to the first written frame.
    {
      std::lock_guard lock(self->mutex_);
      self->firstFrameHostSeconds_ = hostSeconds;
    }
    self->env_.state.setVideoFirstFrameHostTime(hostSeconds);
    Logger::info("TIMESTAMP_SYNC: Updating EventTracker with actual video start time: " +
                 formatDouble(hostSeconds));
    if (self->env_.updateVideoStartTimestamp) self->env_.updateVideoStartTimestamp(hostSeconds);
  });
  std::string line = errorLine;
  output->setOnOutputError([weak, line](const MediaError& error) {
    auto self = weak.lock();
    if (!self) return;
    Logger::error(line + error.errorDescription());
    ErrorHandler handler;
    {
      std::lock_guard lock(self->mutex_);
      handler = self->onRecordingError_;
    }
    if (handler) handler(std::make_exception_ptr(error));
  });
  return output;
}

std::shared_ptr<CaptureStream> ScreenCaptureRecorder::makeStream(
    const std::shared_ptr<StreamOutput>& output) {
  auto stream = env_.provider.makeStream(*contentFilter_, *streamConfiguration_,
                                         std::weak_ptr<CaptureStreamDelegate>(streamStopObserver_));
  stream->addStreamOutput(output, StreamOutputType::screen, sampleQueue_);
  if (env_.attachSystemAudio && env_.isSystemAudioEnabled()) env_.attachSystemAudio();
  return stream;
}

void ScreenCaptureRecorder::construct(const Target& target) {
  const auto id = recordingId();
  if (!id) throw ScreenRecordingError("Could not find recordingId to create file");
  std::filesystem::path url;
  try {
    url = env_.tempFiles.createTempFile("video", "mp4", *id);
  } catch (...) {
    throw ScreenRecordingError("Could not create temporary video file: " +
                               errorMessage(std::current_exception()));
  }
  Logger::info("Created temporary video file: " + url.string());

  DisplayConfiguration configuration(env_.provider, env_.settings);
  targetDisplay_ = configuration.findDisplay(target.displayId);
  auto window = configuration.getUpdatedWindow(target.window);
  displayScaleFactor_ = 1;
  const int pointWidth = static_cast<int>(targetDisplay_->frame.width);
  if (pointWidth > 0 && targetDisplay_->pixelWidth > 0) {
    displayScaleFactor_ = std::max(1, targetDisplay_->pixelWidth / pointWidth);
  }
  const Size targetSize = configuration.determineTargetSize(window, targetDisplay_);
  auto sizeOf = [](const Rect& r) { return Size{r.width, r.height}; };
  encoderTargetSize_ = target.captureRegion         ? sizeOf(*target.captureRegion)
                       : target.windowFrameOverride ? sizeOf(*target.windowFrameOverride)
                       : target.screenFrame         ? sizeOf(*target.screenFrame)
                                                    : targetSize;
  customScreenFrame_ = target.screenFrame;
  auto [writer, input] = makeWriter(url, false);

  ContentFilter filter =
      configuration.createContentFilter(targetDisplay_, window, target.applications,
                                        target.excludingWindows, target.excludingApplications);
  const bool captureSystemAudio = env_.isSystemAudioEnabled();
  StreamSetup setup = configuration.configureStream(
      targetSize, window, target.screenFrame, target.windowFrameOverride, target.captureRegion,
      targetDisplay_, displayScaleFactor_, captureSystemAudio);
  recordableSourceRect_ = setup.sourceRect;
  viewportDimensions_ = setup.viewport;
  contentFilter_ = filter;
  streamConfiguration_ = setup.configuration;

  auto output =
      makeOutput(writer, input, "RECORDING_FAILURE: Terminal error received from stream output: ");
  std::weak_ptr<ScreenCaptureRecorder> weak = weak_from_this();
  streamStopObserver_->onStop = [weak](const MediaError& error) {
    if (auto self = weak.lock()) self->handleStreamStoppedBySystem(error);
  };
  {
    std::lock_guard lock(mutex_);
    current_ = Components{writer, input, output, nullptr, url};
  }
  auto stream = makeStream(output);
  std::lock_guard lock(mutex_);
  current_.stream = stream;
}

ScreenCaptureRecorder::~ScreenCaptureRecorder() {
  Components parts = current_;
  if (!parts.output) return;
  parts.output->setOnOutputError(nullptr);
  parts.output->prepareForCompletion();
  // The block keeps the queue alive: this recorder was its last owner.
  writerQueue_->async([queue = writerQueue_, writer = parts.writer, input = parts.input] {
    if (writer->status() == AssetWriterStatus::writing) {
      input->markAsFinished();
      writer->cancelWriting();
    }
  });
}

ScreenCaptureRecorder::Components ScreenCaptureRecorder::components() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void ScreenCaptureRecorder::start(StartCompletion completion) {
  const Components parts = components();
  const AssetWriterStatus status = parts.writer->status();
  if (status != AssetWriterStatus::writing) {
    completion({std::nullopt, failure(ScreenRecordingError("Asset writer not in writing state: " +
                                                           std::to_string(statusNumber(status))))});
    return;
  }
  if (!streamConfiguration_) {
    completion({std::nullopt, failure(ScreenRecordingError("Missing stream configuration"))});
    return;
  }
  const double t0 = wallSeconds();
  {
    std::lock_guard lock(mutex_);
    isPaused_ = false;
    totalPausedDuration_ = 0;
    pauseStartTimestamp_.reset();
    pauseStartHostTime_ = MediaTime::invalid();
    lastPauseSeconds_.reset();
    firstFrameHostSeconds_.reset();
  }
  auto resolution = std::make_shared<StartResolution>(std::move(completion));
  parts.output->setExactStartTime(t0);
  parts.output->setCompletionHandler([resolution, t0](double) {
    DispatchQueue::main().async([resolution, t0] { resolution->resolve({t0, nullptr}); });
  });

  std::weak_ptr<ScreenCaptureRecorder> weak = weak_from_this();
  parts.stream->startCapture([weak, resolution, parts](std::optional<MediaError> error) {
    auto self = weak.lock();
    if (!self) {
      resolution->resolve(
          {std::nullopt, failure(ScreenRecordingError("Self reference lost during stream start"))});
      return;
    }
    if (error) {
      resolution->resolve({std::nullopt, failure(*error)});
      return;
    }
    const AssetWriterStatus now = parts.writer->status();
    if (now != AssetWriterStatus::writing) {
      resolution->resolve(
          {std::nullopt,
           failure(ScreenRecordingError("Asset writer changed to unexpected state during start: " +
                                        std::to_string(statusNumber(now))))});
      return;
    }
    // The first-sample check: a still screen may never send a frame.
    DispatchQueue::main().asyncAfter(self->env_.firstFrameTimeout, [weak, resolution, parts] {
      if (!weak.lock()) return;
      if (parts.output->clearCompletionHandler()) {
        resolution->resolve(
            {std::nullopt,
             writerErrorOr(*parts.writer, "Timeout waiting for first sample buffer")});
      }
    });
    self->writerQueue_->async([weak, resolution, parts] {
      auto self = weak.lock();
      if (!self) return;
      parts.writer->startSession(MediaTime::zero());
      if (parts.writer->status() == AssetWriterStatus::failed) {
        auto error =
            writerErrorOr(*parts.writer, "Asset writer failed immediately after startSession");
        Logger::error("RECORDING_START: Asset writer failed after startSession: " +
                      errorMessage(error));
        DispatchQueue::main().async([resolution, error] {
          resolution->resolve({std::nullopt, error});
        });
        return;
      }
      // The software encoder takes frames as soon as the session starts.
      parts.output->setSessionStarted(true);
      parts.output->writeBufferedSamples();
    });
  });
}

void ScreenCaptureRecorder::pause() {
  Components parts;
  {
    std::lock_guard lock(mutex_);
    if (isPaused_) return;
    isPaused_ = true;
    pauseStartTimestamp_ = wallSeconds();
    pauseStartHostTime_ = MediaTime::hostNow();
    parts = current_;
  }
  parts.output->pauseCapturing(pauseStartHostTime_);
  // The writer must not fill the pause with repeats of the still screen.
  parts.writer->setPaused(true);
}

void ScreenCaptureRecorder::resume() {
  {
    std::lock_guard lock(mutex_);
    if (!isPaused_) return;
  }
  endPause(false);
}

// Closes the pause in effect: the output and the events cut the same span.
void ScreenCaptureRecorder::endPause(bool completing) {
  std::shared_ptr<StreamOutput> output;
  std::shared_ptr<AssetWriter> writer;
  std::shared_ptr<CaptureStream> stream;
  std::optional<double> paused;
  const MediaTime now = MediaTime::hostNow();
  {
    std::lock_guard lock(mutex_);
    isPaused_ = false;
    if (pauseStartTimestamp_) {
      totalPausedDuration_ += std::max(0.0, wallSeconds() - *pauseStartTimestamp_);
      pauseStartTimestamp_.reset();
      if (pauseStartHostTime_.isValid()) {
        paused = std::max(0.0, (now - pauseStartHostTime_).seconds());
      }
    }
    lastPauseSeconds_ = paused;
    pauseStartHostTime_ = MediaTime::invalid();
    output = current_.output;
    writer = current_.writer;
    stream = current_.stream;
  }
  output->resumeCapturing(paused.value_or(0), now);
  if (!completing) {
    writer->setPaused(false);
    // What changed while paused was captured and left out: without a new
    // picture the still screen after the resume would repeat the last one
    // from before the pause.
    if (stream) stream->refresh();
  }
  if (completing && paused) {
    kRecordingCompletionLog.info("Resumed with pause duration: " + formatDouble(*paused) + "s");
  }
  if (!paused && !completing) return;
  if ((completing || (targetDisplay_ && recordableSourceRect_)) && env_.resumeEvents) {
    env_.resumeEvents(paused);
  }
}

bool ScreenCaptureRecorder::isPaused() const {
  std::lock_guard lock(mutex_);
  return isPaused_;
}

std::optional<double> ScreenCaptureRecorder::pauseStartHostSeconds() const {
  std::lock_guard lock(mutex_);
  if (!isPaused_ || !pauseStartHostTime_.isValid()) return std::nullopt;
  return pauseStartHostTime_.seconds();
}

std::optional<double> ScreenCaptureRecorder::lastPauseSeconds() const {
  std::lock_guard lock(mutex_);
  return lastPauseSeconds_;
}

double ScreenCaptureRecorder::recordedDuration() const {
  std::lock_guard lock(mutex_);
  if (!current_.output) return 0;
  const auto start = current_.output->exactStartTime();
  if (!start) return 0;
  const double now = wallSeconds();
  double paused = totalPausedDuration_;
  if (isPaused_ && pauseStartTimestamp_) paused += now - *pauseStartTimestamp_;
  const double d = now - *start - paused;
  return std::isnan(d) || d < 0 ? 0 : d;
}

void ScreenCaptureRecorder::complete(CompletionHandler completion) {
  Components parts = components();
  kRecordingCompletionLog.info("Starting complete() method - Current asset writer status: " +
                               std::to_string(statusNumber(parts.writer->status())));
  const MediaTime end =
      isPaused() ? parts.output->currentPauseStartHostTime() : MediaTime::hostNow();
  if (isPaused()) {
    kRecordingCompletionLog.info("Recording was paused, resuming before completion");
    endPause(true);
  }
  const AssetWriterStatus status = parts.writer->status();
  kRecordingCompletionLog.info("Pre-completion status check: " +
                               std::to_string(statusNumber(status)));
  if (status == AssetWriterStatus::failed || status == AssetWriterStatus::cancelled) {
    if (!streamStoppedBySystem()) parts.stream->stopCapture([](std::optional<MediaError>) {});
    if (status == AssetWriterStatus::failed) {
      auto error = parts.writer->error();
      kRecordingCompletionLog.error(
          "Asset writer already in failed state: " +
          (error ? error->errorDescription() : std::string("Unknown asset writer error")));
      completion({std::nullopt,
                  error ? failure(*error)
                        : failure(ScreenRecordingError(
                              "Asset writer already in failed state with no specific error"))});
    } else {
      kRecordingCompletionLog.error("Asset writer already cancelled");
      completion({std::nullopt, failure(ScreenRecordingError(
                                    "Asset writer already cancelled, cannot complete recording"))});
    }
    return;
  }
  std::weak_ptr<ScreenCaptureRecorder> weak = weak_from_this();
  Task<>::detached([weak, end, completion = std::move(completion)](std::stop_token) {
    auto self = weak.lock();
    if (!self) {
      completion(
          {std::nullopt, failure(ScreenRecordingError("Recorder deallocated before completion"))});
      return;
    }
    self->finishCompletion(end, completion);
  });
}

void ScreenCaptureRecorder::finishCompletion(MediaTime endHostTime, CompletionHandler completion) {
  const Components parts = drainCapture();
  const CompletionResult result = finishFile(parts, endHostTime);
  DispatchQueue::main().async([completion, result] { completion(result); });
}

ScreenCaptureRecorder::CompletionResult ScreenCaptureRecorder::finishFile(const Components& parts,
                                                                          MediaTime endHostTime) {
  if (auto settled = checkWriterBeforeFinishing(parts)) return *settled;
  const SessionEnd end = endSession(parts, endHostTime);
  if (end.error) return {std::nullopt, end.error};
  awaitFinishWriting(parts);
  return checkWrittenFile(parts, end.at);
}

ScreenCaptureRecorder::Components ScreenCaptureRecorder::drainCapture() {
  kRecordingCompletionLog.info("Stopping stream capture...");
  try {
    stopCaptureAndDetach(env_.stopTimeoutSeconds);
  } catch (...) {
    kRecordingCompletionLog.warning("Stream stop failed (" +
                                    errorMessage(std::current_exception()) +
                                    ") — finalizing what was captured anyway");
  }
  Components parts = components();
  kRecordingCompletionLog.info("Preparing stream output for completion...");
  parts.output->prepareForCompletion();
  parts.output->markNoMoreBuffersExpected();
  kRecordingCompletionLog.info("Waiting for encoder to drain all pending frames...");
  constexpr double kDrainTimeout = 5.0;
  if (parts.output->waitUntilDrained(kDrainTimeout)) {
    kRecordingCompletionLog.info("Encoder drained successfully, all frames processed");
  } else {
    kRecordingCompletionLog.warning("Encoder drain timeout after " + formatDouble(kDrainTimeout) +
                                    "s - proceeding anyway");
  }
  return parts;
}

std::optional<ScreenCaptureRecorder::CompletionResult>
ScreenCaptureRecorder::checkWriterBeforeFinishing(const Components& parts) {
  const AssetWriterStatus status = parts.writer->status();
  kRecordingCompletionLog.info("Asset writer status after stream stop: " +
                               std::to_string(statusNumber(status)));
  if (status == AssetWriterStatus::completed && !parts.writer->error()) {
    kRecordingCompletionLog.warning(
        "Asset writer already completed before finalization; using "
        "existing file without calling finishWriting again");
    return CompletionResult{parts.url, nullptr};
  }
  if (status != AssetWriterStatus::writing) {
    auto error =
        writerErrorOr(*parts.writer, "Asset writer not in writing state at finalization (status: " +
                                         std::to_string(statusNumber(status)) +
                                         "); skipped finishWriting to avoid a crash");
    kRecordingCompletionLog.error("Cannot finalize — writer status " +
                                  std::to_string(statusNumber(status)) + ": " +
                                  errorMessage(error));
    return CompletionResult{std::nullopt, error};
  }
  return std::nullopt;
}

ScreenCaptureRecorder::SessionEnd ScreenCaptureRecorder::endSession(const Components& parts,
                                                                    MediaTime endHostTime) {
  kStreamOutputLog.info("Starting minimal finalization...");
  SessionEnd end{MediaTime::zero(), nullptr};
  writerQueue_->sync([&] {
    const MediaTime last = parts.output->snapshot().lastWrittenPTS;
    if (last.isValid() && last.seconds() >= 0) end.at = last;
    if (parts.writer->status() == AssetWriterStatus::writing) {
      if (auto trailing = parts.output->appendTrailingFrame(endHostTime)) end.at = *trailing;
    }
  });
  kRecordingCompletionLog.info("Ending session at PTS: " + formatDouble(end.at.seconds()));
  writerQueue_->sync([&] {
    if (parts.writer->status() == AssetWriterStatus::writing) {
      parts.writer->endSession(end.at);
      parts.input->markAsFinished();
    } else {
      end.error = writerErrorOr(
          *parts.writer, "Asset writer left writing state just before finalization (status: " +
                             std::to_string(statusNumber(parts.writer->status())) + ")");
    }
  });
  if (end.error) {
    kRecordingCompletionLog.error("Skipped finishWriting — " + errorMessage(end.error));
  }
  return end;
}

void ScreenCaptureRecorder::awaitFinishWriting(const Components& parts) {
  kRecordingCompletionLog.info("Calling await finishWriting...");
  Continuation<bool> finished;
  writerQueue_->sync([&] { parts.writer->finishWriting([finished] { finished.resume(true); }); });
  // The writer's finish has no bound of its own: say so in the log while
  // waiting, rather than give up on a file that may still be finished.
  if (!finished.await(env_.finishWritingWatchdog)) {
    kRecordingCompletionLog.warning(
        formatString("finishWriting has not completed after %.1fs; still waiting",
                     std::chrono::duration<double>(env_.finishWritingWatchdog).count()));
    finished.await();
  }
  kRecordingCompletionLog.info("finishWriting completed");
}

ScreenCaptureRecorder::CompletionResult ScreenCaptureRecorder::checkWrittenFile(
    const Components& parts, MediaTime endTime) {
  const std::filesystem::path& url = parts.url;
  const AssetWriterStatus status = parts.writer->status();
  kRecordingCompletionLog.info("Final status: " + std::to_string(statusNumber(status)));
  std::error_code ec;
  auto size = std::filesystem::file_size(url, ec);
  if (ec) size = 0;
  kRecordingCompletionLog.info(
      formatString("DIAG main video on disk — endSessionPTS=%.3fs "
                   "size=%lluB path=%s",
                   endTime.seconds(), static_cast<unsigned long long>(size), url.string().c_str()));
  const auto snap = parts.output->snapshot();
  kRecordingCompletionLog.info(
      "DIAG main video frames — written=" + std::to_string(snap.totalFramesWritten) +
      " dropped=" + std::to_string(snap.droppedFrameCount));
  if (auto error = parts.writer->error()) {
    kRecordingCompletionLog.error("Asset writer error: " + error->errorDescription());
    return {std::nullopt, failure(*error)};
  }
  if (status != AssetWriterStatus::completed) {
    kRecordingCompletionLog.error("Unexpected final status: " +
                                  std::to_string(statusNumber(status)));
    return {std::nullopt, failure(ScreenRecordingError("Unexpected writer status: " +
                                                       std::to_string(statusNumber(status))))};
  }
  kRecordingCompletionLog.success("Recording completed successfully");
  return {url, nullptr};
}

void ScreenCaptureRecorder::stopCaptureAndDetach(double timeoutSeconds) {
  Components parts = components();
  if (streamStoppedBySystem()) {
    kRecordingCompletionLog.info("Stream was already stopped by the system");
    parts.stream->removeStreamOutput(parts.output, StreamOutputType::screen);
    return;
  }
  Continuation<bool> stopped;
  std::weak_ptr<ScreenCaptureRecorder> weak = weak_from_this();
  parts.stream->stopCapture([stopped, weak, parts](std::optional<MediaError> error) {
    if (error) {
      kRecordingCompletionLog.error("Stream stop error: " + error->errorDescription());
      stopped.resume(failure(*error));
      return;
    }
    kRecordingCompletionLog.info("Stream capture stopped successfully");
    if (weak.lock()) {
      try {
        parts.stream->removeStreamOutput(parts.output, StreamOutputType::screen);
        kRecordingCompletionLog.info("Stream output detached");
      } catch (...) {
        kRecordingCompletionLog.warning("Failed to detach stream output: " +
                                        errorMessage(std::current_exception()));
      }
    }
    stopped.resume(true);
  });
  const auto timeout = std::chrono::duration_cast<Clock::Duration>(
      std::chrono::duration<double>(std::max(timeoutSeconds, 1.0)));
  if (!stopped.await(timeout)) {
    // Nobody else resumes it now; a late stop only logs.
    stopped.resume(false);
    kRecordingCompletionLog.error("Timeout waiting for stream capture to stop");
    throw ScreenRecordingError("Timed out waiting for stream capture to stop");
  }
}

bool ScreenCaptureRecorder::streamStoppedBySystem() const {
  std::lock_guard lock(streamStopLock_);
  return streamStoppedBySystem_;
}

void ScreenCaptureRecorder::handleStreamStoppedBySystem(const MediaError& error) {
  {
    std::lock_guard lock(streamStopLock_);
    if (std::exchange(streamStoppedBySystem_, true)) return;
  }
  Logger::error("RECORDING_FAILURE: Screen capture stopped the stream: " +
                error.errorDescription());
  std::function<void(const MediaError&)> handler;
  {
    std::lock_guard lock(mutex_);
    handler = onStreamStopped_;
  }
  if (handler) handler(error);
}

void ScreenCaptureRecorder::resumeAfterSystemStop() {
  if (!streamStoppedBySystem()) return;
  if (!contentFilter_ || !streamConfiguration_) {
    throw ScreenRecordingError("Missing content filter or stream configuration");
  }
  Components parts = components();
  parts.stream->removeStreamOutput(parts.output, StreamOutputType::screen);
  auto stream = makeStream(parts.output);
  Continuation<bool> started;
  stream->startCapture([started](std::optional<MediaError> error) {
    if (error) {
      started.resume(failure(*error));
    } else {
      started.resume(true);
    }
  });
  started.await();
  {
    std::lock_guard lock(mutex_);
    current_.stream = stream;
  }
  {
    std::lock_guard lock(streamStopLock_);
    streamStoppedBySystem_ = false;
  }
  kScreenRecorderLog.info("Capture resumed on a new stream after the system stopped it");
}

void ScreenCaptureRecorder::cancel() {
  Components parts;
  {
    std::lock_guard lock(mutex_);
    isPaused_ = false;
    onRecordingError_ = nullptr;
    onStreamStopped_ = nullptr;
    parts = current_;
  }
  parts.output->setOnOutputError(nullptr);
  auto cleanUp = [queue = writerQueue_, writer = parts.writer, input = parts.input] {
    queue->async([queue, writer, input] {
      if (writer->status() == AssetWriterStatus::writing) {
        input->markAsFinished();
        writer->cancelWriting();
      }
    });
  };
  if (streamStoppedBySystem()) {
    cleanUp();
    return;
  }
  parts.stream->stopCapture([cleanUp](std::optional<MediaError> error) {
    if (error) Logger::error(error->errorDescription());
    cleanUp();
  });
}

void ScreenCaptureRecorder::restart() {
  const bool stoppedBySystem = streamStoppedBySystem();
  Components old = components();
  if (!stoppedBySystem) {
    Continuation<bool> stopped;
    old.stream->stopCapture([stopped](std::optional<MediaError> error) {
      if (error) {
        stopped.resume(failure(*error));
      } else {
        stopped.resume(true);
      }
    });
    try {
      stopped.await();
    } catch (...) {
      throw ScreenRecordingError("Failed to stop capture for restart: " +
                                 errorMessage(std::current_exception()));
    }
  } else {
    old.stream->removeStreamOutput(old.output, StreamOutputType::screen);
  }

  old.output->setOnOutputError(nullptr);
  old.output->prepareForCompletion();
  writerQueue_->sync([&] {
    if (old.writer->status() == AssetWriterStatus::writing) {
      old.input->markAsFinished();
      old.writer->cancelWriting();
    }
  });
  env_.state.setCapturedThumbnailData(std::nullopt);
  Logger::info("Cleared thumbnail data for restart - will recapture from first frame");
  const auto id = recordingId();
  if (!id) throw ScreenRecordingError("Could not find recordingId for restart");
  const auto seconds = static_cast<long long>(std::floor(wallSeconds()));
  std::filesystem::path url;
  try {
    url = env_.tempFiles.createTempFile("video-restarted-" + std::to_string(seconds), "mp4", *id);
  } catch (...) {
    throw ScreenRecordingError("Could not create temporary video file for restart: " +
                               errorMessage(std::current_exception()));
  }
  Logger::info("Created temporary video file for restart: " + url.string());
  auto [writer, input] = makeWriter(url, true);
  auto output = makeOutput(writer, input, "RECORDING_FAILURE: Terminal error after restart: ");
  if (!contentFilter_ || !streamConfiguration_) {
    throw ScreenRecordingError("Missing content filter or stream configuration for restart");
  }
  auto stream = makeStream(output);
  {
    std::lock_guard lock(mutex_);
    current_ = Components{writer, input, output, stream, url};
    isPaused_ = false;
    totalPausedDuration_ = 0;
    pauseStartTimestamp_.reset();
    pauseStartHostTime_ = MediaTime::invalid();
    lastPauseSeconds_.reset();
    firstFrameHostSeconds_.reset();
  }
  {
    std::lock_guard lock(streamStopLock_);
    streamStoppedBySystem_ = false;
  }

  const double t = wallSeconds();
  {
    std::lock_guard lock(mutex_);
    videoStartTimestamp_ = t;
  }
  output->setExactStartTime(t);
  Continuation<bool> started;
  std::weak_ptr<ScreenCaptureRecorder> weak = weak_from_this();
  stream->startCapture([started, weak, writer = writer, output](std::optional<MediaError> error) {
    auto self = weak.lock();
    if (!self) {
      started.resume(failure(ScreenRecordingError("Self is nil during restart capture")));
      return;
    }
    if (error) {
      started.resume(failure(*error));
      return;
    }
    // No warm-up and no first-frame check after a restart.
    self->writerQueue_->async([writer, output] {
      writer->startSession(MediaTime::zero());
      output->setSessionStarted(true);
      output->writeBufferedSamples();
    });
    started.resume(true);
  });
  started.await();
  if (targetDisplay_ && recordableSourceRect_ && env_.startEventListening) {
    env_.startEventListening(*recordableSourceRect_, targetDisplay_->frame, t);
    alignEventsToFirstFrame();
  }
}

void ScreenCaptureRecorder::alignEventsToFirstFrame() {
  std::optional<double> first;
  {
    std::lock_guard lock(mutex_);
    first = firstFrameHostSeconds_;
  }
  if (first && env_.updateVideoStartTimestamp) env_.updateVideoStartTimestamp(*first);
}

void ScreenCaptureRecorder::setOnRecordingError(ErrorHandler handler) {
  std::lock_guard lock(mutex_);
  onRecordingError_ = std::move(handler);
}

void ScreenCaptureRecorder::setOnStreamStopped(std::function<void(const MediaError&)> handler) {
  std::lock_guard lock(mutex_);
  onStreamStopped_ = std::move(handler);
}

std::filesystem::path ScreenCaptureRecorder::videoOutputURL() const {
  return components().url;
}

std::optional<double> ScreenCaptureRecorder::videoStartTimestamp() const {
  std::lock_guard lock(mutex_);
  return videoStartTimestamp_;
}

std::shared_ptr<AssetWriter> ScreenCaptureRecorder::assetWriter() const {
  return components().writer;
}
std::shared_ptr<StreamOutput> ScreenCaptureRecorder::streamOutput() const {
  return components().output;
}
std::shared_ptr<CaptureStream> ScreenCaptureRecorder::stream() const {
  return components().stream;
}

}  // namespace quendix
