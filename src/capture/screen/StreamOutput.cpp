#include "capture/screen/StreamOutput.h"

#include <algorithm>

#include "capture/screen/NumberText.h"
#include "foundation/Clock.h"
#include "foundation/NeverDestroyed.h"
#include "logging/Logger.h"
#include "platform/screen_capture/CaptureStream.h"
#include "platform/screen_capture/FrameStatus.h"
#include "platform/video_writer/JpegEncoder.h"

namespace quendix {
namespace {

constexpr Logger::Component kStreamOutputLog{"STREAM_OUTPUT"};

// Never destroyed: the writer's queue may still read it while the process
// exits.
const NeverDestroyed<Logger::Tags> kMetricTags(Logger::Tags{{"component", "StreamOutput"}});

bool isComplete(const SampleBuffer& sample) {
  return sample.frameStatus() == static_cast<std::int64_t>(FrameStatus::complete);
}

}  // namespace

StreamOutput::StreamOutput(std::shared_ptr<AssetWriterInput> videoInput,
                           std::shared_ptr<DispatchQueue> writerQueue, Environment environment)
    : videoInput_(std::move(videoInput)),
      writerQueue_(std::move(writerQueue)),
      environment_(std::move(environment)),
      startupCompositorSettleFramesRemaining_(environment_.startupCompositorSettleFrames) {}

std::shared_ptr<StreamOutput> StreamOutput::make(std::shared_ptr<AssetWriterInput> videoInput,
                                                 std::shared_ptr<DispatchQueue> writerQueue,
                                                 Environment environment) {
  return std::shared_ptr<StreamOutput>(
      new StreamOutput(std::move(videoInput), std::move(writerQueue), std::move(environment)));
}

StreamOutput::~StreamOutput() = default;

// MARK: - Set-up

void StreamOutput::setExactStartTime(std::optional<double> secondsSince1970) {
  std::lock_guard lock(setupMutex_);
  exactStartTime_ = secondsSince1970;
}

std::optional<double> StreamOutput::exactStartTime() const {
  std::lock_guard lock(setupMutex_);
  return exactStartTime_;
}

void StreamOutput::setOnFirstFrameProcessed(FirstFrameHandler handler) {
  std::lock_guard lock(setupMutex_);
  onFirstFrameProcessed_ = std::move(handler);
}

void StreamOutput::setOnOutputError(OutputErrorHandler handler) {
  std::lock_guard lock(setupMutex_);
  onOutputError_ = std::move(handler);
}

void StreamOutput::setSystemAudioRecorder(std::weak_ptr<SystemAudioSampleReceiver> receiver) {
  std::lock_guard lock(setupMutex_);
  systemAudioRecorder_ = std::move(receiver);
}

bool StreamOutput::nonBlockingCapture() const {
  return !environment_.isNonBlockingCaptureEnabled || environment_.isNonBlockingCaptureEnabled();
}

// MARK: - Intake (sample-handler queues)

void StreamOutput::stream(CaptureStream&, const SampleBuffer& sample, StreamOutputType type) {
  if (type == StreamOutputType::audio) {
    std::shared_ptr<SystemAudioSampleReceiver> receiver;
    {
      std::lock_guard lock(setupMutex_);
      receiver = systemAudioRecorder_.lock();
    }
    if (receiver) receiver->processSampleBuffer(sample);
    return;
  }
  if (type != StreamOutputType::screen) return;
  {
    std::lock_guard lock(backlogLock_);
    if (queuedSamples_ >= kMaxQueuedSamples) {
      // A refused picture is a lost frame; so are the frames the capture
      // missed before it.
      if (isComplete(sample)) ++upstreamDrops_;
      upstreamMissed_ += sample.missedBefore();
      return;
    }
    ++queuedSamples_;
  }
  std::weak_ptr<StreamOutput> weak = weak_from_this();
  writerQueue_->async([weak, sample] {
    auto self = weak.lock();
    if (!self) return;
    {
      std::lock_guard lock(self->backlogLock_);
      --self->queuedSamples_;
    }
    self->handleScreenSample(sample);
  });
}

// MARK: - Writer queue

void StreamOutput::handleScreenSample(const SampleBuffer& sample) {
  QUENDIX_DCHECK_ON_QUEUE(*writerQueue_);
  if (!sessionStarted()) {
    // Until the writer session starts only the first complete sync frame
    // after the overlay is gone is kept; the rest is not counted.
    const bool overlayGone =
        environment_.preparationOverlayDismissed && environment_.preparationOverlayDismissed();
    if (bufferedFirstSample_) {
      // Behind the first picture while the session is being started: they
      // follow it once it is written.
      if (heldBehindFirst_.size() < static_cast<std::size_t>(kMaxPendingBuffers)) {
        heldBehindFirst_.push_back(sample);
      }
    } else if (overlayGone && sample.isValid() && isComplete(sample) && !sample.notSync()) {
      bufferedFirstSample_ = sample;
    }
    return;
  }
  if (isPaused_) return;
  // The video starts with its first frame: slots the capture missed before
  // it (a slow first grab after the session started) are no hole in it.
  if (timeLine_.hasFirstFrame()) captureMissed_ += sample.missedBefore();
  if (!sample.isValid()) {
    ++droppedFrameCount_;
    return;
  }
  if (isComplete(sample)) {
    processScreenSampleBuffer(sample);
  } else {
    ++idleOrIncompleteFrames_;
    if (sample.frameStatus() == static_cast<std::int64_t>(FrameStatus::idle)) {
      markUnchanged(sample.presentationTimeStamp());
    }
  }
}

// The capture saw no change up to `hostTime`: the last picture written
// still stands there, and the writer may repeat it that far. Not while
// frames wait for the writer: they come first.
void StreamOutput::markUnchanged(MediaTime hostTime) {
  if (!waitingFrames_.empty() || finalizing() || awaitingFreshPicture_) return;
  const std::optional<MediaTime> t = timeLine_.timeOf(hostTime);
  if (!t || (lastWrittenPTS_.isValid() && *t <= lastWrittenPTS_)) return;
  videoInput_->markUnchangedThrough(*t);
}

std::int64_t StreamOutput::lostFrames() {
  std::lock_guard lock(backlogLock_);
  return droppedFrameCount_ + upstreamDrops_ + upstreamMissed_ + captureMissed_;
}

bool StreamOutput::shouldAdmitFrame() {
  QUENDIX_DCHECK_ON_QUEUE(*writerQueue_);
  const bool overlayGone =
      environment_.preparationOverlayDismissed && environment_.preparationOverlayDismissed();
  if (overlayGone && startupCompositorSettleFramesRemaining_ < 1) return true;
  if (overlayGone) --startupCompositorSettleFramesRemaining_;
  ++droppedFrameCount_;
  return false;
}

void StreamOutput::processScreenSampleBuffer(const SampleBuffer& sample) {
  QUENDIX_DCHECK_ON_QUEUE(*writerQueue_);
  if (finalizing() || !shouldAdmitFrame()) return;
  if (!sample.isValid()) {
    ++droppedFrameCount_;
    return;
  }
  if (!isComplete(sample)) {
    ++idleOrIncompleteFrames_;
    return;
  }
  const MediaTime p = sample.presentationTimeStamp();
  const StreamTimeLine::Placement placed = timeLine_.place(p);
  if (placed.dropped) return;
  awaitingFreshPicture_ = false;
  if (placed.gapCut) {
    Logger::info(formatString("Video capture resumed with host-time gap compaction: %.3fs",
                              placed.gapCut->seconds()));
  }
  if (placed.first) {
    FirstFrameHandler firstFrame;
    {
      std::lock_guard lock(setupMutex_);
      firstFrame = onFirstFrameProcessed_;
    }
    // Before the start is reported: what starts then (the companion video)
    // lines up on the first frame's time.
    if (firstFrame) {
      firstFrame(p.seconds());
      Logger::info("TIMESTAMP_SYNC: Called onFirstFrameProcessed with first frame host time: " +
                   formatDouble(p.seconds()));
    }
    completeStartIfNeeded();
    captureThumbnail(sample);
  }
  const MediaTime t = placed.time;

  auto retimed = adjustTiming(sample, t);
  if (!retimed) {
    ++droppedFrameCount_;
    return;
  }
  lastSampleTimestamp_ = t;
  appendFrame(*retimed, t);
}

std::optional<SampleBuffer> StreamOutput::adjustTiming(const SampleBuffer& sample, MediaTime pts) {
  if (!sample.isValid() || !pts.isValid() || pts.value() < 0) return std::nullopt;
  auto copy = sample.copyWithNewTiming(pts, sample.duration());
  if (!copy || !copy->isValid()) return std::nullopt;
  return copy;
}

void StreamOutput::appendFrame(const SampleBuffer& buffer, MediaTime pts) {
  QUENDIX_DCHECK_ON_QUEUE(*writerQueue_);
  if (finalizing()) return;
  ++pendingBuffers_;
  maxPendingBuffersObserved_ = std::max(maxPendingBuffersObserved_, pendingBuffers_);
  if (nonBlockingCapture() && pendingBuffers_ > kMaxPendingBuffers) {
    --pendingBuffers_;
    ++droppedFrameCount_;
    return;
  }
  waitingFrames_.push_back({buffer, pts, 0, 0});
  if (!retryArmed_) appendWaitingFrames();
}

void StreamOutput::finishFrame() {
  const int before = pendingBuffers_;
  --pendingBuffers_;
  if (noMoreBuffersExpected_ && before == 1) encoderDrainedSemaphore_.signal();
}

// Frames reach the writer in the order they came: a frame that waits for
// readiness holds back those behind it (each still gives up after its own
// 200 ms), so a later frame never overtakes it and forces a time repair.
// Frames accepted before the completion began are still written while it
// drains them: they hold the last moments before the stop, which a busy
// encoder has not taken yet.
void StreamOutput::appendWaitingFrames() {
  QUENDIX_DCHECK_ON_QUEUE(*writerQueue_);
  while (!waitingFrames_.empty()) {
    WaitingFrame& front = waitingFrames_.front();
    if (finalizing() && writerGaveUp()) {
      // A restart or a cancel threw the file away.
      waitingFrames_.pop_front();
      finishFrame();
      continue;
    }
    if (!videoInput_->isReadyForMoreMediaData()) {
      if (nonBlockingCapture() && front.retryCount < kMaxReadinessRetries) {
        // Ask again shortly, without holding up the queue.
        retryArmed_ = true;
        std::weak_ptr<StreamOutput> weak = weak_from_this();
        writerQueue_->asyncAfter(kReadinessRetryInterval, [weak] {
          auto self = weak.lock();
          if (!self) return;
          self->retryArmed_ = false;
          for (WaitingFrame& w : self->waitingFrames_) {
            ++w.retryCount;
            w.waitedMs += static_cast<double>(kReadinessRetryInterval.count());
          }
          self->appendWaitingFrames();
        });
        return;
      }
      Logger::error(
          formatString("FRAME_WRITE: Video input not ready after %sms for frame at PTS %.3fs",
                       formatDouble(front.waitedMs).c_str(), front.pts.seconds()));
      ++droppedFrameCount_;
      waitingFrames_.pop_front();
      finishFrame();
      continue;
    }
    WaitingFrame ready = std::move(front);
    waitingFrames_.pop_front();
    writeFrame(ready.buffer, ready.pts, ready.waitedMs);
  }
}

bool StreamOutput::writerGaveUp() const {
  if (!environment_.currentWriterState) return false;
  const AssetWriterStatus status = environment_.currentWriterState().first;
  return status == AssetWriterStatus::cancelled || status == AssetWriterStatus::failed ||
         status == AssetWriterStatus::completed;
}

void StreamOutput::writeFrame(const SampleBuffer& buffer, MediaTime pts, double waitedMs) {
  totalBackpressureWaitMs_ += waitedMs;
  maxBackpressureWaitMs_ = std::max(maxBackpressureWaitMs_, waitedMs);

  SampleBuffer frame = buffer;
  MediaTime framePts = pts;
  if (lastWrittenPTS_.isValid() && framePts <= lastWrittenPTS_) {
    const std::int32_t r =
        std::max({kOutputTimescale, framePts.timescale(), lastWrittenPTS_.timescale()});
    const MediaTime repaired = lastWrittenPTS_ + MediaTime::make(1, r);
    auto retimed = adjustTiming(buffer, repaired);
    if (!retimed) {
      Logger::error(formatString(
          "FRAME_WRITE: Non-monotonic PTS could not be repaired (current: %.3fs, last: %.3fs)",
          framePts.seconds(), lastWrittenPTS_.seconds()));
      ++droppedFrameCount_;
      finishFrame();
      return;
    }
    Logger::warning(formatString("FRAME_WRITE: Repaired non-monotonic PTS from %.3fs to %.3fs",
                                 framePts.seconds(), repaired.seconds()));
    frame = *retimed;
    framePts = repaired;
  }

  if (videoInput_->append(frame)) {
    lastWrittenPTS_ = framePts;
    lastSampleBuffer_ = frame;
    ++totalFramesWritten_;
    maybeLogFrameMetrics();
  } else {
    reportAppendFailure(framePts);
  }
  finishFrame();
}

void StreamOutput::reportAppendFailure(MediaTime pts) {
  AssetWriterStatus status = AssetWriterStatus::unknown;
  std::optional<MediaError> error;
  if (environment_.currentWriterState) std::tie(status, error) = environment_.currentWriterState();
  Logger::error(formatString("FRAME_WRITE: Append failed for frame at PTS %.3fs", pts.seconds()));
  Logger::error(formatString("FRAME_WRITE: Writer Status: %d, Error: %s", static_cast<int>(status),
                             error ? error->errorDescription().c_str() : "None"));
  if (error) {
    Logger::error(formatString("FRAME_WRITE: Error Domain: %s, Code: %ld", error->domain().c_str(),
                               error->code()));
    if (const auto& under = error->underlying()) {
      Logger::error(formatString("FRAME_WRITE: Underlying Error: %s (%s:%ld)",
                                 under->errorDescription().c_str(), under->domain().c_str(),
                                 under->code()));
    }
  }
  ++droppedFrameCount_;
  if (hasReportedTerminalError_) return;
  hasReportedTerminalError_ = true;
  OutputErrorHandler handler;
  {
    std::lock_guard lock(setupMutex_);
    handler = onOutputError_;
  }
  if (handler) {
    handler(error
                ? *error
                : MediaError("Quendix.StreamOutput", -1, "Video frame append failed unexpectedly"));
  }
}

void StreamOutput::maybeLogFrameMetrics() {
  if (totalFramesWritten_ <= 0 || totalFramesWritten_ % kMetricsEveryFrames != 0) return;
  Logger::metric("recording.frame_writer.avg_backpressure_ms",
                 totalBackpressureWaitMs_ / static_cast<double>(totalFramesWritten_), kMetricTags);
  Logger::metric("recording.frame_writer.max_backpressure_ms", maxBackpressureWaitMs_, kMetricTags);
  Logger::metric("recording.frame_writer.max_pending_buffers", maxPendingBuffersObserved_,
                 kMetricTags);
  Logger::metric("recording.frame_writer.dropped_frames", static_cast<double>(lostFrames()),
                 kMetricTags);
  Logger::metric("recording.frame_writer.idle_or_incomplete_frames", idleOrIncompleteFrames_,
                 kMetricTags);
}

void StreamOutput::completeStartIfNeeded() {
  if (!completionHandler_) return;
  CompletionHandler handler = std::exchange(completionHandler_, nullptr);
  std::optional<double> start = exactStartTime();
  if (!start) {
    start = std::chrono::duration<double>(Clock::current().wallNow().time_since_epoch()).count();
  }
  handler(*start);
}

void StreamOutput::captureThumbnail(const SampleBuffer& sample) {
  QUENDIX_DCHECK_ON_QUEUE(*writerQueue_);
  if (hasCapturedThumbnail_) return;
  const auto& image = sample.imageBuffer();
  if (!image) {
    Logger::error("Failed to get image buffer from sample buffer for thumbnail");
    return;
  }
  const double height = static_cast<double>(image->height()) / image->width() * kThumbnailWidth;
  if (height < 1) {
    Logger::error("Failed to create CGImage for thumbnail");
    return;
  }
  auto jpeg =
      JpegEncoder::encode(*image, kThumbnailWidth, static_cast<int>(height), kThumbnailQuality);
  if (!jpeg) {
    Logger::error("Failed to convert thumbnail to JPEG");
    return;
  }
  const std::size_t bytes = jpeg->size();
  if (environment_.storeThumbnail) environment_.storeThumbnail(std::move(*jpeg));
  hasCapturedThumbnail_ = true;
  Logger::success(formatString("Thumbnail captured locally: %dx%d (%zu bytes)", kThumbnailWidth,
                               static_cast<int>(height), bytes));
}

void StreamOutput::setSessionStarted(bool started) {
  QUENDIX_DCHECK_ON_QUEUE(*writerQueue_);
  switch (phase_) {
    case Phase::beforeSession:
    case Phase::recording:
      phase_ = started ? Phase::recording : Phase::beforeSession;
      break;
    case Phase::finalizingBeforeSession:
    case Phase::finalizing:
      phase_ = started ? Phase::finalizing : Phase::finalizingBeforeSession;
      break;
  }
}

bool StreamOutput::sessionStarted() const {
  return phase_ == Phase::recording || phase_ == Phase::finalizing;
}

std::optional<SampleBuffer> StreamOutput::takeBufferedFirstSample() {
  QUENDIX_DCHECK_ON_QUEUE(*writerQueue_);
  return std::exchange(bufferedFirstSample_, std::nullopt);
}

void StreamOutput::writeBufferedSamples() {
  QUENDIX_DCHECK_ON_QUEUE(*writerQueue_);
  const std::optional<SampleBuffer> first = takeBufferedFirstSample();
  const std::vector<SampleBuffer> behind = std::exchange(heldBehindFirst_, {});
  if (first && shouldAdmitFrame()) processScreenSampleBuffer(*first);
  for (const SampleBuffer& sample : behind) handleScreenSample(sample);
}

std::optional<MediaTime> StreamOutput::appendTrailingFrame(MediaTime endHostTime) {
  QUENDIX_DCHECK_ON_QUEUE(*writerQueue_);
  if (!lastSampleBuffer_) return std::nullopt;
  const std::optional<MediaTime> trailing = timeLine_.trailingEnd(endHostTime, lastWrittenPTS_);
  if (!trailing) return std::nullopt;
  const MediaTime end = *trailing;

  std::optional<SampleBuffer> repeated;
  if (videoInput_->isReadyForMoreMediaData()) repeated = adjustTiming(*lastSampleBuffer_, end);
  if (repeated && videoInput_->append(*repeated)) {
    lastWrittenPTS_ = end;
    lastSampleBuffer_ = repeated;
    kStreamOutputLog.info(formatString("Kept %.2fs of unchanged screen at the end",
                                       (end - lastSampleTimestamp_).seconds()));
    return end;
  }
  kStreamOutputLog.warning(
      "Couldn't repeat the last frame at the end \u2014 the video ends at its last "
      "change");
  return std::nullopt;
}

// MARK: - Any thread

void StreamOutput::setCompletionHandler(CompletionHandler handler) {
  performOn(*writerQueue_, [&] { completionHandler_ = std::move(handler); });
}

bool StreamOutput::clearCompletionHandler() {
  return performOn(*writerQueue_, [&] {
    bool wasSet = static_cast<bool>(completionHandler_);
    completionHandler_ = nullptr;
    return wasSet;
  });
}

void StreamOutput::pauseCapturing(MediaTime at) {
  const MediaTime now = at.isValid() ? at : MediaTime::hostNow();
  std::weak_ptr<StreamOutput> weak = weak_from_this();
  writerQueue_->async([weak, now] {
    if (auto self = weak.lock()) self->pauseCapturingOnWriterQueue(now);
  });
}

void StreamOutput::resumeCapturing(double pauseDuration, MediaTime at) {
  const MediaTime now = at.isValid() ? at : MediaTime::hostNow();
  std::weak_ptr<StreamOutput> weak = weak_from_this();
  writerQueue_->async([weak, pauseDuration, now] {
    if (auto self = weak.lock()) self->resumeCapturingOnWriterQueue(pauseDuration, now);
  });
}

void StreamOutput::pauseCapturingOnWriterQueue(MediaTime hostTime) {
  QUENDIX_DCHECK_ON_QUEUE(*writerQueue_);
  isPaused_ = true;
  timeLine_.pause(hostTime, sessionStarted());
  if (!sessionStarted()) return;
  Logger::info("Video capture paused");
}

void StreamOutput::resumeCapturingOnWriterQueue(double pauseDuration, MediaTime hostTime) {
  QUENDIX_DCHECK_ON_QUEUE(*writerQueue_);
  isPaused_ = false;
  std::optional<MediaTime> span;
  if (pauseDuration > 0)
    span = MediaTime::makeWithSeconds(pauseDuration, MediaTime::kHostTimescale);
  timeLine_.resume(hostTime, sessionStarted(), span);
  // The last picture written is from before the pause: the screen may have
  // changed since, so it vouches for nothing until a picture taken after
  // the resume comes.
  if (timeLine_.hasFirstFrame()) awaitingFreshPicture_ = true;
  if (!sessionStarted()) return;
  if (pauseDuration > 0) {
    Logger::info(
        formatString("Video capture resumed (pause was %.3fs on the host clock)", pauseDuration));
  } else {
    Logger::info("Video capture resumed");
  }
}

MediaTime StreamOutput::currentPauseStartHostTime() {
  return performOn(*writerQueue_, [&] { return timeLine_.pauseStartHostTime(); });
}

void StreamOutput::prepareForCompletion() {
  performOn(*writerQueue_, [&] { prepareForCompletionOnWriterQueue(); });
}

void StreamOutput::prepareForCompletionOnWriterQueue() {
  QUENDIX_DCHECK_ON_QUEUE(*writerQueue_);
  if (finalizing()) {
    kStreamOutputLog.info("prepareForCompletion already prepared \u2014 skipping");
    return;
  }
  kStreamOutputLog.info("Starting prepareForCompletion...");
  phase_ = sessionStarted() ? Phase::finalizing : Phase::finalizingBeforeSession;
  if (isPaused_) {
    kStreamOutputLog.info("Was paused during completion \u2014 no post-resume frames expected");
    isPaused_ = false;
    timeLine_.dropPause();
  }
  if (lastSampleTimestamp_.isValid()) {
    kStreamOutputLog.info(
        formatString("Total recording duration: %.2fs", lastSampleTimestamp_.seconds()));
  }
  if (const MediaTime adjustment = timeLine_.timeAdjustment();
      adjustment.isValid() && adjustment > MediaTime::zero()) {
    kStreamOutputLog.info(formatString("Total pause gap compacted: %.2fs", adjustment.seconds()));
  }
  kStreamOutputLog.info("Frame Statistics:");
  Logger::info("  - Total frames written: " + std::to_string(totalFramesWritten_));
  Logger::info("  - Encoder dropped frames: " + std::to_string(droppedFrameCount_));
  Logger::info("  - Idle/incomplete frames (VFR, not encoder pressure): " +
               std::to_string(idleOrIncompleteFrames_));
  Logger::info("  - Recording mode: VFR (Variable Frame Rate)");
  Logger::info("  - Server will normalize to 60fps CFR for processing");
  if (droppedFrameCount_ == 0) {
    kStreamOutputLog.info(
        formatString("Recording completed with no encoder dropped frames "
                     "(idle/incomplete=%d, written=%lld)",
                     idleOrIncompleteFrames_, static_cast<long long>(totalFramesWritten_)));
  } else {
    kStreamOutputLog.warning(formatString(
        "Recording completed with encoder dropped frames: "
        "%d (idle/incomplete=%d, written=%lld)",
        droppedFrameCount_, idleOrIncompleteFrames_, static_cast<long long>(totalFramesWritten_)));
  }
  if (idleOrIncompleteFrames_ > 0) {
    kStreamOutputLog.info(
        formatString("VFR idle/incomplete frames discarded (expected on "
                     "static screen, not encoder pressure): %d",
                     idleOrIncompleteFrames_));
  }
  // Every frame the recording lacks: refused by the writer, dropped before
  // it, or never captured.
  Logger::metric("recording.frame_writer.dropped_frames", static_cast<double>(lostFrames()),
                 kMetricTags);
  Logger::metric("recording.frame_writer.idle_or_incomplete_frames", idleOrIncompleteFrames_,
                 kMetricTags);
  int upstream = 0;
  std::int64_t missed = 0;
  {
    std::lock_guard lock(backlogLock_);
    upstream = upstreamDrops_;
    missed = upstreamMissed_ + captureMissed_;
  }
  if (upstream > 0) {
    kStreamOutputLog.warning(
        formatString("%d frames dropped before the writer (writer queue backlog)", upstream));
  }
  if (missed > 0) {
    kStreamOutputLog.warning(formatString(
        "%lld screen changes not captured (capture stalled or every capture buffer in use)",
        static_cast<long long>(missed)));
  }
  kStreamOutputLog.success("prepareForCompletion completed successfully");
}

void StreamOutput::markNoMoreBuffersExpected() {
  std::weak_ptr<StreamOutput> weak = weak_from_this();
  writerQueue_->async([weak] {
    auto self = weak.lock();
    if (!self) return;
    self->noMoreBuffersExpected_ = true;
    if (self->pendingBuffers_ == 0) self->encoderDrainedSemaphore_.signal();
  });
}

bool StreamOutput::waitUntilDrained(double timeoutSeconds) {
  auto timeout = std::chrono::duration_cast<Clock::Duration>(
      std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
  return encoderDrainedSemaphore_.wait(timeout);
}

StreamOutput::Snapshot StreamOutput::snapshot() {
  return performOn(*writerQueue_, [&] {
    Snapshot s;
    s.totalFramesWritten = totalFramesWritten_;
    s.droppedFrameCount = droppedFrameCount_;
    s.idleOrIncompleteFrames = idleOrIncompleteFrames_;
    s.pendingBuffers = pendingBuffers_;
    s.maxPendingBuffersObserved = maxPendingBuffersObserved_;
    s.totalBackpressureWaitMs = totalBackpressureWaitMs_;
    s.maxBackpressureWaitMs = maxBackpressureWaitMs_;
    s.timeAdjustment = timeLine_.timeAdjustment();
    s.lastWrittenPTS = lastWrittenPTS_;
    s.lastSampleTimestamp = lastSampleTimestamp_;
    s.firstSampleTime = timeLine_.firstSampleTime();
    s.isFirstFrameWritten = timeLine_.hasFirstFrame();
    s.isPaused = isPaused_;
    s.hasCapturedThumbnail = hasCapturedThumbnail_;
    {
      std::lock_guard lock(backlogLock_);
      s.upstreamDrops = upstreamDrops_;
      s.captureMissed = upstreamMissed_ + captureMissed_;
    }
    return s;
  });
}

}  // namespace quendix
