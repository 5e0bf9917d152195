#include "capture/camera/CameraRecorder.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "capture/camera/CameraRecordingError.h"
#include "logging/Logger.h"
#include "recording_session/RecordingState.h"

namespace quendix {
namespace {

// A first picture taken within this of the companion start (one frame at
// 30 fps) stands at the start itself.
const MediaTime kOneFrame = MediaTime::make(20, CameraRecorder::kTimescale);
const MediaTime kTick = MediaTime::make(1, CameraRecorder::kTimescale);

std::string errorText(const std::optional<MediaError>& error, const char* fallback) {
  return error ? error->errorDescription() : fallback;
}

std::string seconds3(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", s);
  return buf;
}

}  // namespace

std::shared_ptr<CameraRecorder> CameraRecorder::make(std::string recordingId,
                                                     Environment environment) {
  std::shared_ptr<CameraRecorder> recorder(
      new CameraRecorder(std::move(recordingId), std::move(environment)));
  if (recorder->isRecordingEnabled_) recorder->observeDisconnection();
  return recorder;
}

CameraRecorder::CameraRecorder(std::string recordingId, Environment environment)
    : environment_(std::move(environment)),
      directory_(std::move(recordingId)),
      queue_(std::make_shared<DispatchQueue>(kQueueLabel)) {
  if (auto camera = environment_.selectedCameraSource()) {
    cameraUniqueId_ = *camera;
    isRecordingEnabled_ = true;
  }
}

CameraRecorder::~CameraRecorder() {
  disconnectObserver_.reset();
}

void CameraRecorder::observeDisconnection() {
  std::weak_ptr<CameraRecorder> weak = weak_from_this();
  disconnectObserver_ = environment_.session->cameras().observeDisconnections(
      [weak, id = cameraUniqueId_](const std::string& uniqueId) {
        if (uniqueId != id) return;
        if (auto self = weak.lock()) {
          self->queue_->async([weak] {
            if (auto s = weak.lock()) s->handleDisconnection();
          });
        }
      });
}

void CameraRecorder::setDelegate(std::weak_ptr<CameraRecorderDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

void CameraRecorder::report(std::function<void(CameraRecorderDelegate&, CameraRecorder&)> call) {
  std::weak_ptr<CameraRecorderDelegate> delegate;
  {
    std::lock_guard lock(mutex_);
    delegate = delegate_;
  }
  DispatchQueue::main().async([self = shared_from_this(), delegate, call = std::move(call)] {
    if (auto d = delegate.lock()) call(*d, *self);
  });
}

std::shared_ptr<DispatchSemaphore> CameraRecorder::firstFrameSemaphore() const {
  std::lock_guard lock(mutex_);
  return firstFrameSemaphore_;
}

std::optional<std::filesystem::path> CameraRecorder::outputURL() const {
  std::optional<std::filesystem::path> url;
  queue_->sync([&] { url = outputURL_; });
  return url;
}

void CameraRecorder::startRecording() {
  if (!isRecordingEnabled_) return;
  // The caller and the start job agree under `mutex` on whether the start
  // counts: a job that succeeds after the caller gave up undoes itself, so
  // the camera does not keep running for a recorder whose start failed.
  struct Outcome {
    std::mutex mutex;
    bool finished = false;
    bool abandoned = false;
    std::exception_ptr error;
  };
  auto done = std::make_shared<DispatchSemaphore>(0);
  auto outcome = std::make_shared<Outcome>();
  auto self = shared_from_this();
  queue_->async([self, done, outcome] {
    self->hasAppendedFirstFrame_ = false;
    self->hasAnchoredFirstFrame_ = false;
    self->pauses_.clear();
    self->beforeStart_.reset();
    self->lastAppendedPTS_ = MediaTime::invalid();
    self->loggedWriterFailure_ = false;
    {
      std::lock_guard lock(self->mutex_);
      self->firstFrameSemaphore_ = std::make_shared<DispatchSemaphore>(0);
    }
    std::exception_ptr error;
    try {
      self->environment_.session->attachRecorder(self, self->queue_);
      self->holdsSharedCapture_ = true;
      self->setupWriter();
    } catch (...) {
      error = std::current_exception();
    }
    bool abandoned = false;
    {
      std::lock_guard lock(outcome->mutex);
      outcome->finished = true;
      outcome->error = error;
      abandoned = outcome->abandoned;
    }
    if (!error && !abandoned) {
      self->isRecording_ = true;
      self->isPaused_ = false;
      self->report([](CameraRecorderDelegate& d, CameraRecorder& r) {
        d.cameraRecorderDidStartRecording(r);
      });
    } else {
      if (abandoned && !error) {
        Logger::warning("CameraRecorder: start finished after its time-out — releasing the camera");
        if (self->assetWriter_) self->assetWriter_->cancelWriting();
        self->assetWriter_.reset();
        self->videoInput_.reset();
      }
      if (std::exchange(self->holdsSharedCapture_, false))
        self->environment_.session->detachRecorder();
      if (error) {
        self->report([error](CameraRecorderDelegate& d, CameraRecorder& r) {
          d.cameraRecorderDidFail(r, error);
        });
      }
    }
    done->signal();
  });
  const bool answered = done->wait(kStartTimeout);
  std::exception_ptr error;
  bool gaveUp = false;
  {
    std::lock_guard lock(outcome->mutex);
    gaveUp = !answered && !outcome->finished;
    if (gaveUp) outcome->abandoned = true;
    error = std::exchange(outcome->error, nullptr);
  }
  if (gaveUp) {
    const auto timedOut = std::make_exception_ptr(
        CameraRecordingError(CameraRecordingError::Kind::recordingNotStarted));
    report([timedOut](CameraRecorderDelegate& d, CameraRecorder& r) {
      d.cameraRecorderDidFail(r, timedOut);
    });
    std::rethrow_exception(timedOut);
  }
  if (error) std::rethrow_exception(error);
}

void CameraRecorder::setupWriter() {
  const auto url = environment_.createTempFile("camera-video", "mp4", directory_);
  outputURL_ = url;
  if (!environment_.writerFactory) {
    throw CameraRecordingError(CameraRecordingError::Kind::fileCreationFailed);
  }
  auto writer = environment_.writerFactory(url, AssetWriter::FileType::mpeg4);
  writer->setShouldOptimizeForNetworkUse(false);
  writer->setMovieFragmentInterval(MediaTime::make(300, kTimescale));

  VideoOutputSettings settings;
  settings.codec = VideoOutputSettings::Codec::h264;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.compression.averageBitRate = kAverageBitRate;
  settings.compression.maxKeyFrameIntervalDuration = 1.0;
  settings.compression.allowFrameReordering = false;
  auto input = std::make_shared<AssetWriterInput>(AssetWriterInput::MediaType::video, settings);
  input->setExpectsMediaDataInRealTime(true);
  // A camera sends every picture: when none comes (a stall, a pause), no
  // repeat of the last one may stand in the file at a time its successors
  // were taken, which would push them out.
  input->setMarksUnchangedTimes(true);
  if (!writer->canAdd(*input)) {
    throw CameraRecordingError(CameraRecordingError::Kind::fileCreationFailed);
  }
  writer->add(input);
  if (!writer->startWriting()) {
    throw CameraRecordingError::writerFailed(errorText(writer->error(), "startWriting failed"));
  }
  assetWriter_ = std::move(writer);
  videoInput_ = std::move(input);
  writerSessionStarted_ = false;
  lastAppendedPTS_ = MediaTime::invalid();
  hasAnchoredFirstFrame_ = false;
  loggedWriterFailure_ = false;
}

bool CameraRecorder::waitForFirstFrame(std::chrono::duration<double> timeout) {
  if (!isRecordingEnabled_) return true;
  auto semaphore = firstFrameSemaphore();
  if (!semaphore) return hasAppendedFirstFrame_;
  if (!semaphore->wait(std::chrono::duration_cast<Clock::Duration>(timeout))) return false;
  semaphore->signal();  // the first frame stays appended for later waits
  return true;
}

void CameraRecorder::pauseRecording(std::optional<double> pausedAtHostSeconds) {
  if (!isRecordingEnabled_ || !isRecording_ || isPaused_.exchange(true)) return;
  // Taken here, not when the queue gets to it: a busy queue would cut late.
  const double at = pausedAtHostSeconds.value_or(Clock::current().hostTimeSeconds());
  {
    std::lock_guard lock(mutex_);
    pausedAtHostSeconds_ = at;
  }
  Logger::info("Pausing camera recording");
  queue_->async([self = shared_from_this(), at] {
    self->pauses_.push_back({at, std::nullopt});
    if (self->assetWriter_) self->assetWriter_->setPaused(true);
  });
}

void CameraRecorder::resumeRecording(std::optional<double> pausedSeconds) {
  if (!isRecordingEnabled_ || !isRecording_ || !isPaused_.exchange(false)) return;
  double at = 0;
  {
    std::lock_guard lock(mutex_);
    at = pausedAtHostSeconds_;
  }
  const double span =
      std::max(0.0, pausedSeconds.value_or(Clock::current().hostTimeSeconds() - at));
  Logger::info("Resuming camera recording — " + seconds3(span) + " s cut");
  auto done = std::make_shared<DispatchSemaphore>(0);
  queue_->async([self = shared_from_this(), done, span] {
    if (!self->pauses_.empty() && !self->pauses_.back().seconds)
      self->pauses_.back().seconds = span;
    if (self->assetWriter_) {
      self->assetWriter_->setPaused(false, MediaTime::makeWithSeconds(span, kTimescale));
    }
    done->signal();
  });
  done->wait(kResumeTimeout);  // a late job is not an error
}

void CameraRecorder::restartRecording() {
  if (!isRecordingEnabled_) return;
  auto done = std::make_shared<DispatchSemaphore>(0);
  auto box = std::make_shared<std::exception_ptr>();
  queue_->async([self = shared_from_this(), done, box] {
    self->assetWriter_.reset();
    self->videoInput_.reset();
    if (self->outputURL_) {
      std::error_code ignored;
      std::filesystem::remove(*self->outputURL_, ignored);
    }
    self->outputURL_.reset();
    self->writerSessionStarted_ = false;
    self->pauses_.clear();
    self->beforeStart_.reset();
    self->isPaused_ = false;
    self->hasAppendedFirstFrame_ = false;
    self->hasAnchoredFirstFrame_ = false;
    self->lastAppendedPTS_ = MediaTime::invalid();
    self->loggedWriterFailure_ = false;
    {
      std::lock_guard lock(self->mutex_);
      self->firstFrameSemaphore_ = std::make_shared<DispatchSemaphore>(0);
    }
    try {
      self->setupWriter();
    } catch (...) {
      *box = std::current_exception();
    }
    done->signal();
  });
  // A late job is not an error; its box is then left to it.
  if (!done->wait(kRestartTimeout)) return;
  if (auto error = std::exchange(*box, nullptr)) std::rethrow_exception(error);
}

std::optional<std::filesystem::path> CameraRecorder::stopRecording() {
  if (!isRecordingEnabled_) return std::nullopt;
  auto done = std::make_shared<DispatchSemaphore>(0);
  auto box = std::make_shared<std::optional<CameraRecordingError>>();
  queue_->async([self = shared_from_this(), done, box] {
    self->isRecording_ = false;
    auto writer = self->assetWriter_;
    if (!writer || writer->status() != AssetWriterStatus::writing) {
      done->signal();
      return;
    }
    self->videoInput_->markAsFinished();
    writer->finishWriting([writer, done, box] {
      if (writer->status() == AssetWriterStatus::failed) {
        *box = CameraRecordingError::writerFailed(errorText(writer->error(), "unknown error"));
      }
      done->signal();
    });
  });
  if (!done->wait(kStopTimeout)) {
    throw CameraRecordingError::writerFailed("Timed out finalizing camera video");
  }
  if (*box) throw **box;

  bool heldCapture = false;
  queue_->sync([&] { heldCapture = std::exchange(holdsSharedCapture_, false); });
  if (heldCapture) environment_.session->detachRecorder();
  report([](CameraRecorderDelegate& d, CameraRecorder& r) { d.cameraRecorderDidStopRecording(r); });
  return outputURL();
}

void CameraRecorder::cancelRecording() {
  if (!isRecordingEnabled_) return;
  queue_->async([self = shared_from_this()] {
    self->isRecording_ = false;
    if (self->assetWriter_) self->assetWriter_->cancelWriting();
    self->assetWriter_.reset();
    self->videoInput_.reset();
    if (self->outputURL_) {
      std::error_code ignored;
      std::filesystem::remove(*self->outputURL_, ignored);
    }
    if (std::exchange(self->holdsSharedCapture_, false)) {
      self->environment_.session->detachRecorder();
    }
    self->report(
        [](CameraRecorderDelegate& d, CameraRecorder& r) { d.cameraRecorderDidStopRecording(r); });
  });
}

std::optional<SampleBuffer> CameraRecorder::fittedToFile(const SampleBuffer& frame) {
  const auto& picture = frame.imageBuffer();
  if (!picture || (picture->width() == kWidth && picture->height() == kHeight)) return frame;
  // The encoder would stretch it to the file's shape.
  std::shared_ptr<PixelBuffer> canvas = canvases_.acquire();
  if (!canvas) canvas = PixelBuffer::make(PixelFormat::nv12VideoRange, kWidth, kHeight);
  auto onCanvas = letterbox_.draw(*picture, std::move(canvas));
  if (!onCanvas) return std::nullopt;
  return SampleBuffer::video(std::move(onCanvas), frame.presentationTimeStamp(), frame.duration());
}

std::optional<double> CameraRecorder::pausedBefore(double taken) const {
  double paused = 0;
  for (const auto& pause : pauses_) {
    if (taken < pause.startHostSeconds) break;
    if (!pause.seconds || taken < pause.startHostSeconds + *pause.seconds) return std::nullopt;
    paused += *pause.seconds;
  }
  return paused;
}

bool CameraRecorder::append(const SampleBuffer& picture, MediaTime pts, MediaTime duration) {
  const auto copy = picture.copyWithNewTiming(pts, duration);
  if (!copy) return false;
  if (videoInput_->append(*copy)) {
    lastAppendedPTS_ = pts;
    return true;
  }
  Logger::error("CameraRecorder: append failed — pts=" + seconds3(pts.seconds()) +
                " dts=" + seconds3(copy->decodeTimeStamp().seconds()) +
                " duration=" + seconds3(duration.seconds()) + " lastPTS=" +
                seconds3(lastAppendedPTS_.isValid() ? lastAppendedPTS_.seconds() : -1.0) +
                " writerStatus=" + std::to_string(static_cast<int>(assetWriter_->status())) +
                " error=" + errorText(assetWriter_->error(), "nil") +
                " firstAnchor=" + (hasAnchoredFirstFrame_ ? "false" : "true"));
  handleWriterFailureIfNeeded(*assetWriter_);
  return false;
}

bool CameraRecorder::anchorFirstFrame(double elapsed) {
  if (!writerSessionStarted_) {
    assetWriter_->startSession(MediaTime::zero());
    writerSessionStarted_ = true;
  }
  const auto first = MediaTime::makeWithSeconds(elapsed, kTimescale);
  if (!(first > kOneFrame)) return false;
  // The file and the live upload start at 0; what the camera showed there
  // is the last picture before the start, or nothing yet.
  std::optional<SampleBuffer> lead = std::move(beforeStart_);
  beforeStart_.reset();
  const char* shown = "the picture before the start";
  if (!lead) {
    std::shared_ptr<PixelBuffer> canvas = canvases_.acquire();
    if (!canvas) canvas = PixelBuffer::make(PixelFormat::nv12VideoRange, kWidth, kHeight);
    if (!canvas) return false;
    // Black in video range.
    for (int plane = 0; plane < canvas->planeCount(); ++plane) {
      std::memset(canvas->plane(plane), plane == 0 ? 16 : 128,
                  static_cast<std::size_t>(canvas->stride(plane)) * canvas->planeHeight(plane));
    }
    lead = SampleBuffer::video(std::move(canvas), MediaTime::zero());
    shown = "black";
  }
  if (append(*lead, MediaTime::zero(), first)) {
    Logger::info(std::string("CameraRecorder: first picture taken ") + seconds3(elapsed) +
                 "s after the start; " + shown + " before it");
  }
  return true;
}

void CameraRecorder::captureOutput(const SampleBuffer& frame) {
  QUENDIX_DCHECK_ON_QUEUE(*queue_);
  if (assetWriter_) handleWriterFailureIfNeeded(*assetWriter_);
  if (!isRecordingEnabled_ || !isRecording_ || !assetWriter_ ||
      assetWriter_->status() != AssetWriterStatus::writing || !videoInput_ ||
      !videoInput_->isReadyForMoreMediaData()) {
    return;
  }

  // Placement on the companion timeline by the moment the picture was taken.
  const MediaTime stamp = frame.presentationTimeStamp();
  const double taken = stamp.isValid() ? stamp.seconds() : Clock::current().hostTimeSeconds();
  const auto paused = pausedBefore(taken);
  if (!paused) return;
  const double onTimeline = taken - *paused;
  environment_.state->setCompanionTimelineStartMediaTimeIfUnset(onTimeline);
  const double start = environment_.state->companionTimelineStartMediaTime().value_or(onTimeline);
  const double elapsed = onTimeline - start;
  if (hasAnchoredFirstFrame_ && elapsed < 0) return;
  const auto fitted = fittedToFile(frame);
  if (!fitted) return;
  if (elapsed < 0) {
    beforeStart_ = fitted;
    return;
  }

  const bool isFirst = !hasAnchoredFirstFrame_;
  MediaTime pts = MediaTime::zero();
  if (isFirst) {
    if (anchorFirstFrame(elapsed)) pts = MediaTime::makeWithSeconds(elapsed, kTimescale);
    hasAnchoredFirstFrame_ = true;
  } else {
    pts = MediaTime::makeWithSeconds(elapsed, kTimescale);
  }
  if (lastAppendedPTS_.isValid() && !(pts > lastAppendedPTS_)) pts = lastAppendedPTS_ + kTick;

  MediaTime duration = frame.duration();
  if (!duration.isValid() || !(duration > MediaTime::zero())) duration = kOneFrame;
  if (!append(*fitted, pts, duration)) return;
  if (isFirst) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "CameraRecorder: first frame appended — pts=%.3fs elapsed=%.3fs", pts.seconds(),
                  elapsed);
    Logger::info(line);
  }
  if (!hasAppendedFirstFrame_.exchange(true)) {
    if (auto semaphore = firstFrameSemaphore()) semaphore->signal();
  }
}

void CameraRecorder::handleDisconnection() {
  if (!isRecording_ || reportedDisconnection_) return;
  reportedDisconnection_ = true;
  Logger::error("CameraRecorder: camera " + cameraUniqueId_ + " was disconnected mid-recording");
  report([](CameraRecorderDelegate& d, CameraRecorder& r) {
    d.cameraRecorderDidFail(r, std::make_exception_ptr(CameraRecordingError(
                                   CameraRecordingError::Kind::cameraDisconnected)));
  });
}

void CameraRecorder::handleWriterFailureIfNeeded(AssetWriter& writer) {
  if (writer.status() != AssetWriterStatus::failed || loggedWriterFailure_) return;
  loggedWriterFailure_ = true;
  const auto text = errorText(writer.error(), "unknown error");
  Logger::error("CameraRecorder: writer entered .failed mid-recording — camera will stop: " + text);
  report([text](CameraRecorderDelegate& d, CameraRecorder& r) {
    d.cameraRecorderDidFail(r, std::make_exception_ptr(CameraRecordingError::writerFailed(text)));
  });
}

}  // namespace quendix
