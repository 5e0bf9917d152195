#include "capture/screen/AIInferenceVideoRecorder.h"

#include <algorithm>
#include <cmath>

#include "capture/screen/DisplayConfiguration.h"
#include "capture/screen/NumberText.h"
#include "capture/screen/ScreenRecordingError.h"
#include "foundation/Task.h"
#include "logging/Logger.h"
#include "platform/screen_capture/CaptureStreamDelegate.h"
#include "platform/screen_capture/CaptureStreamOutput.h"
#include "platform/screen_capture/FrameStatus.h"
#include "recording_files/TempFileManager.h"

namespace quendix {

namespace {

const char* statusName(AssetWriterStatus status) {
  switch (status) {
    case AssetWriterStatus::unknown:
      return "unknown";
    case AssetWriterStatus::writing:
      return "writing";
    case AssetWriterStatus::completed:
      return "completed";
    case AssetWriterStatus::failed:
      return "failed";
    case AssetWriterStatus::cancelled:
      return "cancelled";
  }
  return "unknown-future";
}

// Waits for a stream's start or stop; the error is handed back.
std::optional<MediaError> awaitStream(const std::function<void(CaptureStream::Completion)>& call) {
  Continuation<std::optional<MediaError>> done;
  call([done](std::optional<MediaError> error) { done.resume(std::move(error)); });
  return done.await();
}

}  // namespace

// The stream's output and delegate; holds the recorder weakly so that a
// stream never keeps it alive.
class AIInferenceVideoRecorder::Intake final : public CaptureStreamOutput,
                                               public CaptureStreamDelegate {
 public:
  explicit Intake(std::weak_ptr<AIInferenceVideoRecorder> owner) : owner_(std::move(owner)) {}
  void stream(CaptureStream&, const SampleBuffer& sample, StreamOutputType type) override {
    if (type != StreamOutputType::screen) return;
    if (auto owner = owner_.lock()) owner->receive(sample);
  }
  void streamDidStopWithError(CaptureStream&, const MediaError& error) override {
    Logger::warning("AIInferenceVideoRecorder: stream stopped by the system — " +
                    error.errorDescription());
  }

 private:
  std::weak_ptr<AIInferenceVideoRecorder> owner_;
};

AIInferenceVideoRecorder::AIInferenceVideoRecorder(Environment environment)
    : env_(std::move(environment)),
      sampleQueue_(std::make_shared<DispatchQueue>("com.quendix.aiInference.sampleQueue")),
      writerQueue_(std::make_shared<DispatchQueue>("com.quendix.aiInference.writerQueue")) {}

std::shared_ptr<AIInferenceVideoRecorder> AIInferenceVideoRecorder::make(Environment environment) {
  std::shared_ptr<AIInferenceVideoRecorder> recorder(
      new AIInferenceVideoRecorder(std::move(environment)));
  recorder->intake_ = std::make_shared<Intake>(recorder);
  return recorder;
}

AIInferenceVideoRecorder::~AIInferenceVideoRecorder() {
  if (stream_) stream_->stopCapture([](std::optional<MediaError>) {});
  if (writer_ && writer_->status() == AssetWriterStatus::writing) writer_->cancelWriting();
}

std::int64_t AIInferenceVideoRecorder::averageBitRate(double width, double height) {
  const double w = width < 3 ? 2 : width;
  const double h = height < 3 ? 2 : height;
  const double f = std::sqrt(w * h / 2'073'600.0);
  const auto k = static_cast<std::int64_t>(std::llround(f * 1200));
  return std::clamp<std::int64_t>(k, 600, 2400) * 1000;
}

void AIInferenceVideoRecorder::startCapture(const Target& target, const std::string& recordingId) {
  std::int64_t generation = 0;
  {
    std::lock_guard lock(lifecycleLock_);
    if (isCapturing_) return;
    generation = ++startGeneration_;
  }
  DisplayConfiguration configuration(env_.provider, env_.settings);
  auto display = configuration.findDisplay(target.displayId);
  auto window = configuration.getUpdatedWindow(target.window);
  const Size targetSize = configuration.determineTargetSize(window, display);
  ContentFilter filter = configuration.createContentFilter(
      display, window, target.applications, target.excludingWindows, target.excludingApplications);
  int scale = 1;
  const int pointWidth = static_cast<int>(display->frame.width);
  if (pointWidth > 0 && display->pixelWidth > 0)
    scale = std::max(1, display->pixelWidth / pointWidth);
  StreamSetup setup = configuration.configureStream(targetSize, window, target.screenFrame,
                                                    target.windowFrameOverride,
                                                    target.captureRegion, display, scale, false);
  // Points, not pixels: the picture only has to be readable.
  StreamConfiguration streamConfiguration = setup.configuration;
  DisplayConfiguration::applyOutputSize(streamConfiguration,
                                        static_cast<std::int64_t>(setup.sourceRect.width),
                                        static_cast<std::int64_t>(setup.sourceRect.height));
  streamConfiguration.minimumFrameInterval = MediaTime::make(1, kFramesPerSecond);
  streamConfiguration.queueDepth = kQueueDepth;
  streamConfiguration.capturesAudio = false;
  streamConfiguration.showsCursor = true;
  const Size outputSize{static_cast<double>(streamConfiguration.width),
                        static_cast<double>(streamConfiguration.height)};
  writerQueue_->sync([&] { outputPixelSize_ = outputSize; });

  std::shared_ptr<CaptureStream> stream;
  if (target.source) {
    try {
      stream = target.source->makeCompanionStream(streamConfiguration,
                                                  std::weak_ptr<CaptureStreamDelegate>(intake_));
    } catch (const MediaError& e) {
      Logger::warning("AIInferenceVideoRecorder: capturing on its own — " + e.errorDescription());
    }
  }
  if (!stream) {
    stream = env_.provider.makeStream(filter, streamConfiguration,
                                      std::weak_ptr<CaptureStreamDelegate>(intake_));
  }
  stream->addStreamOutput(intake_, StreamOutputType::screen, sampleQueue_);
  {
    std::lock_guard lock(lifecycleLock_);
    if (startGeneration_ != generation) return;
    stream_ = stream;
  }
  writerQueue_->sync([&] {
    resetWriterState();
    writerPending_ = true;
    timeZero_ = target.timeZeroHostSeconds ? MediaTime::makeWithSeconds(*target.timeZeroHostSeconds,
                                                                        MediaTime::kHostTimescale)
                                           : MediaTime::invalid();
    // The main video may have told its time 0 while this start was on its
    // way.
    if (!timeZero_.isValid() && target.awaitsTimeZero) timeZero_ = toldTimeZero_;
    awaitsTimeZero_ = target.awaitsTimeZero && !timeZero_.isValid();
  });
  // The stream runs before the writer is made, which takes a while on a
  // busy machine: its pictures wait for the writer, so that the one of time
  // 0 is among them. The first comes with its first tick, before the start
  // returns.
  accepting_ = true;
  if (auto error = awaitStream([&](auto done) { stream->startCapture(std::move(done)); })) {
    writerQueue_->sync([&] { resetWriterState(); });
    throw *error;
  }
  if (target.capturing) target.capturing();
  std::shared_ptr<AssetWriter> writer;
  try {
    writer = prepareWriter(recordingId, outputSize);
  } catch (...) {
    teardownSupersededStream(stream, nullptr);
    writerQueue_->sync([&] { resetWriterState(); });
    throw;
  }
  {
    std::lock_guard lock(lifecycleLock_);
    if (startGeneration_ == generation) {
      isCapturing_ = true;
      return;
    }
  }
  teardownSupersededStream(stream, writer);
}

std::shared_ptr<AssetWriter> AIInferenceVideoRecorder::prepareWriter(const std::string& recordingId,
                                                                     Size outputSize) {
  const auto url = env_.tempFiles.createTempFile(kFileName, "mp4", recordingId);
  std::error_code ec;
  if (std::filesystem::exists(url, ec)) {
    std::filesystem::remove(url, ec);
    if (ec) throw Error("Could not remove " + url.string() + ": " + ec.message());
  }
  auto writer = env_.writers(url, AssetWriter::FileType::mpeg4);
  writer->setShouldOptimizeForNetworkUse(false);
  writer->setMovieFragmentInterval(MediaTime::make(300, 600));
  const int width = static_cast<int>(outputSize.width);
  const int height = static_cast<int>(outputSize.height);
  VideoOutputSettings settings;
  settings.codec = VideoOutputSettings::Codec::h264;
  settings.width = width;
  settings.height = height;
  settings.compression.averageBitRate = averageBitRate(outputSize.width, outputSize.height);
  settings.compression.expectedSourceFrameRate = kFramesPerSecond;
  settings.compression.maxKeyFrameInterval = 16;
  settings.compression.maxKeyFrameIntervalDuration = 4.0;
  settings.compression.allowFrameReordering = false;
  auto input = std::make_shared<AssetWriterInput>(AssetWriterInput::MediaType::video, settings);
  input->setExpectsMediaDataInRealTime(true);
  input->setMediaTimeScale(kTimescale);
  // Idle samples say how long a still picture stands (see appendSample).
  input->setMarksUnchangedTimes(true);
  if (!writer->canAdd(*input)) {
    throw ScreenRecordingError(
        formatString("AI inference writer cannot add video input. size=%.1fx%.1f", outputSize.width,
                     outputSize.height));
  }
  writer->add(input);
  if (!writer->startWriting()) {
    throw ScreenRecordingError(
        std::string("AI inference writer failed to start. status=") + statusName(writer->status()) +
        ", error=" + (writer->error() ? writer->error()->errorDescription() : "nil"));
  }
  writerQueue_->sync([&] {
    writer_ = writer;
    input_ = input;
    outputURL_ = url;
    // What the stream gave meanwhile, unless it still waits for time 0.
    writerPending_ = false;
    if (!awaitsTimeZero_) {
      for (const SampleBuffer& held : std::exchange(heldForTimeZero_, {})) appendSample(held);
    }
  });
  Logger::info("AI inference writer ready: path=" + url.string() +
               ", size=" + std::to_string(width) + "x" + std::to_string(height) + ", codec=H264");
  return writer;
}

void AIInferenceVideoRecorder::resetWriterState() {
  writerSessionStarted_ = false;
  firstSamplePTS_ = MediaTime::invalid();
  lastWrittenPTS_ = MediaTime::invalid();
  totalPausedDuration_ = MediaTime::zero();
  pauseStartHostTime_ = MediaTime::invalid();
  cutEnd_ = MediaTime::invalid();
  beforeCut_.reset();
  heldForTimeZero_.clear();
  writerPending_ = false;
  lastBeforeZero_.reset();
  unchangedThrough_ = MediaTime::invalid();
  heldTooSoon_.reset();
  awaitsFreshPicture_ = false;
}

std::string AIInferenceVideoRecorder::writerState() const {
  std::optional<MediaError> error = writer_ ? writer_->error() : std::nullopt;
  return std::string("status=") + (writer_ ? statusName(writer_->status()) : "unknown") +
         ", error=" + (error ? error->errorDescription() : "nil");
}

void AIInferenceVideoRecorder::receive(const SampleBuffer& sample) {
  if (isPaused_ || !accepting_) return;
  // Pictures, and idle samples, which vouch that the last picture still
  // stands.
  if (!sample.isValid() ||
      (sample.frameStatus() != static_cast<std::int64_t>(FrameStatus::complete) &&
       sample.frameStatus() != static_cast<std::int64_t>(FrameStatus::idle))) {
    return;
  }
  std::weak_ptr<AIInferenceVideoRecorder> weak = weak_from_this();
  writerQueue_->async([weak, sample] {
    if (auto self = weak.lock()) self->appendSample(sample);
  });
}

void AIInferenceVideoRecorder::alignToTimeZero(double hostSeconds) {
  const MediaTime zero = MediaTime::makeWithSeconds(hostSeconds, MediaTime::kHostTimescale);
  std::weak_ptr<AIInferenceVideoRecorder> weak = weak_from_this();
  writerQueue_->async([weak, zero] {
    auto self = weak.lock();
    if (!self || self->toldTimeZero_.isValid()) return;
    self->toldTimeZero_ = zero;
    if (!self->awaitsTimeZero_) return;
    self->timeZero_ = zero;
    self->awaitsTimeZero_ = false;
    // A writer still being made takes them when it is ready.
    if (self->writerPending_) {
      self->trimHeld();
      return;
    }
    for (const SampleBuffer& held : std::exchange(self->heldForTimeZero_, {})) {
      self->appendSample(held);
    }
  });
}

void AIInferenceVideoRecorder::appendSample(const SampleBuffer& sample) {
  if (writerPending_) {
    heldForTimeZero_.push_back(sample);
    trimHeld();
    return;
  }
  if (!writer_ || !input_) return;
  const AssetWriterStatus status = writer_->status();
  if (status == AssetWriterStatus::failed) {
    Logger::warning("AI inference writer in failed state, dropping sample. " + writerState());
    return;
  }
  if (status != AssetWriterStatus::writing) return;
  const MediaTime t = sample.presentationTimeStamp();
  if (!t.isValid()) return;
  if (cutEnd_.isValid() && t < cutEnd_) return;  // captured during the cut pause
  if (!writerSessionStarted_) {
    startAtTimeZero(sample);
    return;
  }
  double r = (t - firstSamplePTS_ - totalPausedDuration_).seconds();
  if (r < 0) r = 0;
  const MediaTime out = MediaTime::makeWithSeconds(r, kTimescale);
  if (sample.frameStatus() != static_cast<std::int64_t>(FrameStatus::complete)) {
    // Nothing changed up to here. A picture that came too soon after the
    // last frame stood this long: it takes the first moment it may.
    if (heldTooSoon_) {
      const MediaTime due = nextFrameTime();
      if (out < due) return;
      const SampleBuffer held = std::move(*heldTooSoon_);
      heldTooSoon_.reset();
      writeFrame(held, due, false);
    }
    // The writer may repeat the last picture this far, and no further;
    // after a resume, only one taken since vouches for anything.
    if (awaitsFreshPicture_) return;
    if (lastWrittenPTS_.isValid() && out > lastWrittenPTS_) {
      input_->markUnchangedThrough(out);
      unchangedThrough_ = out;
    }
    return;
  }
  awaitsFreshPicture_ = false;
  writeFrame(sample, out, false);
}

MediaTime AIInferenceVideoRecorder::nextFrameTime() const {
  MediaTime last = lastWrittenPTS_;
  if (beforeCut_ && (!last.isValid() || *beforeCut_ > last)) last = *beforeCut_;
  if (!last.isValid()) return MediaTime::zero();
  return last + MediaTime::make(kTimescale / kFramesPerSecond, kTimescale);
}

// Each held picture holds one of the stream's few pictures in flight; with
// all of them held the stream takes no new one, and the picture of time 0,
// taken only once the writer lets them go, would come late. Of those before
// time 0 only the last can stand at 0, so the older ones go at once; while
// time 0 is not known yet, the last two are kept, since it may lie before
// the newest.
void AIInferenceVideoRecorder::trimHeld() {
  const bool zeroKnown = !awaitsTimeZero_ && timeZero_.isValid();
  if (awaitsTimeZero_ || zeroKnown) {
    const int keep = awaitsTimeZero_ ? kQueueDepth : 1;
    int pictures = 0;
    for (std::size_t i = heldForTimeZero_.size(); i-- > 0;) {
      const SampleBuffer& held = heldForTimeZero_[i];
      if (held.frameStatus() != static_cast<std::int64_t>(FrameStatus::complete)) continue;
      if (zeroKnown && held.presentationTimeStamp() >= timeZero_) continue;
      if (++pictures == keep) {
        heldForTimeZero_.erase(heldForTimeZero_.begin(),
                               heldForTimeZero_.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  while (heldForTimeZero_.size() > static_cast<std::size_t>(kHeldWhileWriterStarts)) {
    heldForTimeZero_.erase(heldForTimeZero_.begin());
  }
}

bool AIInferenceVideoRecorder::startAtTimeZero(const SampleBuffer& sample) {
  const MediaTime t = sample.presentationTimeStamp();
  const bool picture = sample.frameStatus() == static_cast<std::int64_t>(FrameStatus::complete);
  if (awaitsTimeZero_) {
    heldForTimeZero_.push_back(sample);
    trimHeld();
    return false;
  }
  if (timeZero_.isValid() && t < timeZero_) {
    if (picture) lastBeforeZero_ = sample;
    return false;
  }
  // The first picture captured from time 0 on, or, when the screen has not
  // changed since the last one before it, that one: the picture of time 0
  // either way, and never one stamped after its time.
  std::optional<SampleBuffer> first = picture ? std::optional(sample) : lastBeforeZero_;
  if (!first) return false;
  firstSamplePTS_ = timeZero_.isValid() ? timeZero_ : t;
  writer_->startSession(MediaTime::zero());
  writerSessionStarted_ = true;
  lastWrittenPTS_ = MediaTime::invalid();
  lastBeforeZero_.reset();
  writeFrame(*first, MediaTime::zero(), true);
  if (!picture && lastWrittenPTS_.isValid()) {
    const MediaTime still = MediaTime::makeWithSeconds((t - firstSamplePTS_).seconds(), kTimescale);
    if (still > lastWrittenPTS_) {
      input_->markUnchangedThrough(still);
      unchangedThrough_ = still;
    }
  }
  return true;
}

void AIInferenceVideoRecorder::writeFrame(const SampleBuffer& sample, MediaTime out, bool first) {
  if (!first && out < nextFrameTime()) {
    // Never two frames closer than this video's interval: time 0 and the
    // frames on either side of a cut lie on grids of their own, and a
    // capture slot may come late. The picture waits: a later one takes its
    // place, or, once the screen stood still until an interval after the
    // last frame, it is written there (moving it, and every frame behind
    // it, would put the pictures late).
    heldTooSoon_ = sample;
    return;
  }
  heldTooSoon_.reset();
  auto copy = sample.copyWithNewTiming(out, sample.duration());
  if (!copy || !copy->isValid()) return;
  if (!input_->isReadyForMoreMediaData()) return;
  if (input_->append(*copy)) {
    lastWrittenPTS_ = out;
    beforeCut_.reset();
  } else {
    Logger::warning("AI inference writer rejected sample. " + writerState());
  }
}

void AIInferenceVideoRecorder::pause(std::optional<double> pausedAtHostSeconds) {
  const MediaTime now = pausedAtHostSeconds ? MediaTime::makeWithSeconds(*pausedAtHostSeconds,
                                                                         MediaTime::kHostTimescale)
                                            : MediaTime::hostNow();
  writerQueue_->sync([&] {
    if (isPaused_) return;
    pauseStartHostTime_ = now;
    isPaused_ = true;
    // A writer that fills a still screen with repeats would otherwise fill
    // the pause, and the frames after it would land behind those repeats.
    if (writer_) writer_->setPaused(true);
    // Those it put in up to now stand up to here on the file's time line.
    if (writerSessionStarted_ && firstSamplePTS_.isValid()) {
      const MediaTime pausedAt = MediaTime::makeWithSeconds(
          std::max(0.0, (MediaTime::hostNow() - firstSamplePTS_ - totalPausedDuration_).seconds()),
          kTimescale);
      // A picture still waiting for its moment stood until the pause.
      if (heldTooSoon_ && nextFrameTime() <= pausedAt) {
        const SampleBuffer held = std::move(*heldTooSoon_);
        writeFrame(held, nextFrameTime(), false);
      }
      heldTooSoon_.reset();
      beforeCut_ = pausedAt;
      if (lastWrittenPTS_.isValid() && *beforeCut_ < lastWrittenPTS_) beforeCut_ = lastWrittenPTS_;
    }
  });
}

void AIInferenceVideoRecorder::resume(std::optional<double> pausedSeconds) {
  const MediaTime now = MediaTime::hostNow();
  bool resumed = false;
  writerQueue_->sync([&] {
    if (!isPaused_) return;
    isPaused_ = false;
    std::optional<MediaTime> cut;
    if (pauseStartHostTime_.isValid()) {
      const MediaTime span =
          pausedSeconds
              ? MediaTime::makeWithSeconds(std::max(0.0, *pausedSeconds), MediaTime::kHostTimescale)
              : (now > pauseStartHostTime_ ? now - pauseStartHostTime_ : MediaTime::zero());
      cutEnd_ = pauseStartHostTime_ + span;
      // Before the first frame there is nothing to shift, unless the time
      // line starts at the main video's time 0, which the pause follows.
      if (writerSessionStarted_ || timeZero_.isValid()) {
        totalPausedDuration_ = totalPausedDuration_ + span;
        cut = span;
      }
    }
    if (writer_) writer_->setPaused(false, cut);
    pauseStartHostTime_ = MediaTime::invalid();
    // What changed while paused was captured and left out: the last frame
    // from before the pause stands for nothing after it.
    awaitsFreshPicture_ = writerSessionStarted_;
    resumed = true;
  });
  if (!resumed) return;
  std::shared_ptr<CaptureStream> stream;
  {
    std::lock_guard lock(lifecycleLock_);
    stream = stream_;
  }
  if (stream) stream->refresh();
}

void AIInferenceVideoRecorder::stopCapture() {
  std::shared_ptr<CaptureStream> stream;
  {
    std::lock_guard lock(lifecycleLock_);
    ++startGeneration_;
    isCapturing_ = false;
    accepting_ = false;
    stream = std::exchange(stream_, nullptr);
  }
  writerQueue_->sync([&] {
    isPaused_ = false;
    pauseStartHostTime_ = MediaTime::invalid();
  });
  if (stream) awaitStream([&](auto done) { stream->stopCapture(std::move(done)); });
}

std::optional<std::filesystem::path> AIInferenceVideoRecorder::finishWriting() {
  std::shared_ptr<AssetWriter> writer;
  std::optional<std::filesystem::path> url;
  writerQueue_->sync([&] {
    if (writer_ && input_ && outputURL_ && writerSessionStarted_) {
      writer = writer_;
      url = outputURL_;
      // A still screen's last picture lasts as long as the capture saw it.
      if (unchangedThrough_.isValid() && lastWrittenPTS_.isValid() &&
          unchangedThrough_ > lastWrittenPTS_) {
        writer_->endSession(unchangedThrough_);
      }
      input_->markAsFinished();
      return;
    }
    writer_.reset();
    input_.reset();
    outputURL_.reset();
    resetWriterState();
  });
  if (!writer) return std::nullopt;
  Continuation<bool> finished;
  writer->finishWriting([finished] { finished.resume(true); });
  finished.await();
  std::string state;
  writerQueue_->sync([&] {
    state = writerState();
    writer_.reset();
    input_.reset();
    outputURL_.reset();
    resetWriterState();
    toldTimeZero_ = MediaTime::invalid();
  });
  if (writer->status() == AssetWriterStatus::completed) return url;
  throw ScreenRecordingError("AI inference writer finished with non-completed status. " + state);
}

void AIInferenceVideoRecorder::cancelWriterOnQueue() {
  isPaused_ = false;
  pauseStartHostTime_ = MediaTime::invalid();
  if (writer_) {
    if (input_) input_->markAsFinished();
    writer_->cancelWriting();
  }
  writer_.reset();
  input_.reset();
  outputURL_.reset();
  resetWriterState();
}

void AIInferenceVideoRecorder::cancel() {
  std::shared_ptr<CaptureStream> stream;
  {
    std::lock_guard lock(lifecycleLock_);
    ++startGeneration_;
    isCapturing_ = false;
    accepting_ = false;
    stream = std::exchange(stream_, nullptr);
  }
  if (stream) stream->stopCapture([](std::optional<MediaError>) {});
  writerQueue_->sync([&] {
    cancelWriterOnQueue();
    toldTimeZero_ = MediaTime::invalid();
  });
}

void AIInferenceVideoRecorder::teardownSupersededStream(
    const std::shared_ptr<CaptureStream>& stream, const std::shared_ptr<AssetWriter>& writer) {
  awaitStream([&](auto done) { stream->stopCapture(std::move(done)); });
  {
    std::lock_guard lock(lifecycleLock_);
    if (stream_ == stream) stream_.reset();
  }
  // A newer start's writer is spared: only the file of this start goes.
  writerQueue_->sync([&] {
    if (writer_ == writer) cancelWriterOnQueue();
  });
}

std::optional<std::filesystem::path> AIInferenceVideoRecorder::outputURL() {
  return performOn(*writerQueue_, [&] { return outputURL_; });
}

Size AIInferenceVideoRecorder::outputPixelSize() {
  return performOn(*writerQueue_, [&] { return outputPixelSize_; });
}

}  // namespace quendix
