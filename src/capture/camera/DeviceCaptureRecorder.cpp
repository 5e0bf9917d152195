#include "capture/camera/DeviceCaptureRecorder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "foundation/Error.h"
#include "foundation/Task.h"
#include "logging/Logger.h"
#include "platform/media/MediaError.h"
#include "platform/media/PixelBuffer.h"

namespace quendix {
namespace {

constexpr Logger::Component kDeviceCaptureLog{"DEVICE_CAPTURE"};

constexpr std::int32_t kFileTimescale = 600;
constexpr std::int32_t kVideoTrackTimescale = 60000;
constexpr int kExpectedSourceFrameRate = 60;
// Enough canvas pictures for the encoder's queue plus the one being drawn.
constexpr std::size_t kLetterboxPoolCapacity = 6;

std::string sizeText(const std::optional<DeviceCaptureRecorder::Size>& size) {
  if (!size) return "none";
  return std::to_string(static_cast<std::int64_t>(size->width)) + "x" +
         std::to_string(static_cast<std::int64_t>(size->height));
}

std::string problemText() {
  return "The video couldn\u2019t be finished cleanly, so the last moments may be missing.";
}

int audioStatusNumber(bool exists, bool closedCleanly) {
  if (!exists) return 0;
  return closedCleanly ? static_cast<int>(AssetWriterStatus::completed)
                       : static_cast<int>(AssetWriterStatus::failed);
}

}  // namespace

// The waiting start: completed once, on the sample queue.
struct DeviceCaptureRecorder::PendingStart {
  DispatchSemaphore done{0};
  std::exception_ptr error;
};

std::string DeviceCaptureRecorder::Stats::description() const {
  std::string fps = "n/a";
  if (framesReceived >= 2 && firstFrameHostTime && lastFrameHostTime) {
    const double span = (*lastFrameHostTime - *firstFrameHostTime).seconds();
    if (span > 0) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(framesReceived - 1) / span);
      fps = buf;
    }
  }
  return "format=[" + activeFormat + "] firstFrame=" + sizeText(firstFrameSize) +
         " canvas=" + sizeText(canvas) + " fps=" + fps +
         " frames received=" + std::to_string(framesReceived) +
         " written=" + std::to_string(framesWritten) + " dropped=" + std::to_string(framesDropped) +
         " letterboxed=" + std::to_string(framesLetterboxed) +
         " audioPort=" + (hasDeviceAudioPort ? "true" : "false") +
         " audio samples=" + std::to_string(audioSamplesReceived) +
         " written=" + std::to_string(audioBuffersWritten) +
         " audioFormat=" + audioFormat.value_or("none") +
         " orientationChanges=" + std::to_string(orientationChanges.size());
}

DeviceCaptureRecorder::Size DeviceCaptureRecorder::canvasFor(double width, double height) {
  if (width < 2 || height < 2) return {2, 2};
  const double larger = std::max(width, height);
  const double scale = larger > kMaxCanvasSide ? kMaxCanvasSide / larger : 1.0;
  return {static_cast<double>(device_canvas::evenDimension(width, scale)),
          static_cast<double>(device_canvas::evenDimension(height, scale))};
}

std::string DeviceCaptureRecorder::fourCharacterText(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<unsigned char>((code >> shift) & 0xff);
    if (byte > 127) return "";
    text.push_back(static_cast<char>(byte));
  }
  for (unsigned char c : text) {
    if (c != ' ' && std::isspace(c)) return std::to_string(code);
  }
  return text;
}

std::string DeviceCaptureRecorder::formatText(const DeviceCaptureFormat& format) {
  std::string ranges;
  for (const auto& [low, high] : format.frameRateRanges) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0f-%.0f", low, high);
    if (!ranges.empty()) ranges += ",";
    ranges += buf;
  }
  return std::to_string(format.width) + "x" + std::to_string(format.height) + " " +
         fourCharacterText(format.subtype) + " fps=[" + ranges + "]";
}

std::shared_ptr<DeviceCaptureRecorder> DeviceCaptureRecorder::make(
    std::unique_ptr<DeviceCaptureSession> device, DeviceKind kind, std::filesystem::path videoURL,
    std::optional<std::filesystem::path> deviceAudioURL, Environment environment) {
  return std::shared_ptr<DeviceCaptureRecorder>(new DeviceCaptureRecorder(
      std::move(device), kind, std::move(videoURL), std::move(deviceAudioURL), std::move(environment)));
}

DeviceCaptureRecorder::DeviceCaptureRecorder(std::unique_ptr<DeviceCaptureSession> device,
                                             DeviceKind kind, std::filesystem::path videoURL,
                                             std::optional<std::filesystem::path> deviceAudioURL,
                                             Environment environment)
    : kind_(kind),
      videoURL_(std::move(videoURL)),
      deviceAudioURL_(std::move(deviceAudioURL)),
      environment_(std::move(environment)),
      session_(std::move(device)),
      captureQueue_(std::make_shared<DispatchQueue>("com.quendix.deviceCapture.samples")),
      sessionQueue_(std::make_shared<DispatchQueue>("com.quendix.deviceCapture.session")) {}

DeviceCaptureRecorder::~DeviceCaptureRecorder() {
  removeObservers();
  if (session_->isRunning()) session_->stopRunning();
}

void DeviceCaptureRecorder::setOnInterruption(std::function<void(const DeviceCaptureError&)> handler) {
  std::lock_guard lock(observersMutex_);
  onInterruption_ = std::move(handler);
}

MediaTime DeviceCaptureRecorder::clockNow() const { return MediaTime::hostNow(); }

void DeviceCaptureRecorder::selectLargestFormat() {
  const auto formats = session_->formats();
  if (formats.empty()) return;
  std::size_t largest = 0;
  auto area = [](const DeviceCaptureFormat& f) {
    return static_cast<std::int64_t>(f.width) * static_cast<std::int64_t>(f.height);
  };
  for (std::size_t i = 1; i < formats.size(); ++i) {
    if (area(formats[i]) > area(formats[largest])) largest = i;
  }
  if (area(session_->activeFormat()) >= area(formats[largest])) return;
  if (auto error = session_->setActiveFormat(largest)) {
    kDeviceCaptureLog.warning("Could not select largest format: " + *error);
    return;
  }
  kDeviceCaptureLog.info("Selected format " + formatText(formats[largest]));
}

void DeviceCaptureRecorder::configureSession() {
  selectLargestFormat();
  std::weak_ptr<DeviceCaptureRecorder> weak = weak_from_this();
  const bool videoAdded = session_->addVideoOutput(
      [weak](const SampleBuffer& s) {
        if (auto self = weak.lock()) self->handleVideo(s);
      },
      [weak] {
        if (auto self = weak.lock()) ++self->stats_.framesDropped;
      },
      captureQueue_);
  if (!videoAdded) throw DeviceCaptureError::cannotAddInput("video output not accepted");

  const auto ports = session_->portMediaTypes();
  const bool hasAudioPort = std::find(ports.begin(), ports.end(), "audio") != ports.end();
  if (hasAudioPort && deviceAudioURL_) {
    const bool audioAdded = session_->addAudioOutput(
        [weak](const SampleBuffer& s) {
          if (auto self = weak.lock()) self->handleAudio(s);
        },
        captureQueue_);
    if (!audioAdded) {
      kDeviceCaptureLog.warning("Audio output not accepted — recording without device audio");
    }
  }
  const auto active = formatText(session_->activeFormat());
  captureQueue_->sync([&] {
    stats_.activeFormat = active;
    stats_.hasDeviceAudioPort = hasAudioPort;
  });
  std::string portList;
  for (const auto& p : ports) portList += (portList.empty() ? "" : ",") + p;
  kDeviceCaptureLog.info("Session configured: " + session_->localizedName() +
                         " kind=" + std::string(rawValue(kind_)) + " model=" + session_->modelId() +
                         " ports=[" + portList + "] format=[" + active +
                         "] formats=" + std::to_string(session_->formats().size()));
}

void DeviceCaptureRecorder::start(std::chrono::duration<double> firstFrameTimeout) {
  configureSession();
  {
    std::lock_guard lock(observersMutex_);
    std::weak_ptr<DeviceCaptureRecorder> weak = weak_from_this();
    notificationTokens_.push_back(session_->observe(
        [weak, kind = kind_](DeviceCaptureSession::Event event, const std::string& detail) {
          auto self = weak.lock();
          if (!self) return;
          const auto error = event == DeviceCaptureSession::Event::disconnected
                                 ? DeviceCaptureError::deviceDisconnected(kind)
                                 : DeviceCaptureError::captureStopped(detail.empty() ? "unknown error"
                                                                                     : detail);
          self->captureQueue_->async([weak, error] {
            if (auto s = weak.lock()) s->interrupt(error);
          });
        }));
  }

  auto pending = std::make_shared<PendingStart>();
  std::weak_ptr<DeviceCaptureRecorder> weak = weak_from_this();
  captureQueue_->async([weak, pending, firstFrameTimeout] {
    auto self = weak.lock();
    if (!self) return;
    if (self->isFinishing_) {
      pending->error = std::make_exception_ptr(CancellationError());
      pending->done.signal();
      return;
    }
    self->firstFrameContinuation_ = pending;
    self->sessionQueue_->async([weak] {
      if (auto s = weak.lock()) s->session_->startRunning();
    });
    self->captureQueue_->asyncAfter(
        std::chrono::duration_cast<Clock::Duration>(firstFrameTimeout), [weak, pending] {
          auto s = weak.lock();
          if (s && s->firstFrameContinuation_ == pending) {
            s->completeStart(std::make_exception_ptr(DeviceCaptureError::noVideoFrames(s->kind_)));
          }
        });
  });
  pending->done.wait();
  // Taken here, so the error is released on this thread.
  if (auto error = std::exchange(pending->error, nullptr)) {
    cancel();
    std::rethrow_exception(error);
  }
}

void DeviceCaptureRecorder::completeStart(std::exception_ptr error) {
  auto pending = std::exchange(firstFrameContinuation_, nullptr);
  if (!pending) return;
  pending->error = std::move(error);
  pending->done.signal();
}

void DeviceCaptureRecorder::interrupt(const DeviceCaptureError& error) {
  if (didInterrupt_ || isFinishing_) return;
  didInterrupt_ = true;
  kDeviceCaptureLog.error("Capture interrupted: " + error.errorDescription() + " — " +
                          stats_.description());
  if (firstFrameContinuation_) {
    completeStart(std::make_exception_ptr(error));
    return;
  }
  std::function<void(const DeviceCaptureError&)> handler;
  {
    std::lock_guard lock(observersMutex_);
    handler = onInterruption_;
  }
  if (handler) DispatchQueue::main().async([handler, error] { handler(error); });
}

void DeviceCaptureRecorder::removeObservers() {
  std::vector<Subscription> tokens;
  {
    std::lock_guard lock(observersMutex_);
    tokens.swap(notificationTokens_);
  }
}

void DeviceCaptureRecorder::pause() {
  captureQueue_->async([self = shared_from_this()] {
    if (self->pausedAt_ || self->isFinishing_) return;
    self->pausedAt_ = self->clockNow();
    kDeviceCaptureLog.info("Paused");
  });
}

void DeviceCaptureRecorder::resume() {
  captureQueue_->async([self = shared_from_this()] {
    if (!self->pausedAt_) return;
    const MediaTime d = self->clockNow() - *self->pausedAt_;
    if (d > MediaTime::zero()) self->pauseOffset_ = self->pauseOffset_ + d;
    self->pausedAt_.reset();
    char buf[64];
    std::snprintf(buf, sizeof buf, "Resumed (paused %.2fs)", d.seconds());
    kDeviceCaptureLog.info(buf);
  });
}

double DeviceCaptureRecorder::recordedDuration() const {
  double seconds = 0;
  captureQueue_->sync([&] {
    if (!sessionStartTime_) return;
    const MediaTime end = pausedAt_ ? *pausedAt_ : clockNow();
    const double s = (end - pauseOffset_ - *sessionStartTime_).seconds();
    seconds = std::isfinite(s) && s > 0 ? s : 0;
  });
  return seconds;
}

DeviceCaptureRecorder::Stats DeviceCaptureRecorder::currentStats() const {
  Stats copy;
  captureQueue_->sync([&] { copy = stats_; });
  return copy;
}

void DeviceCaptureRecorder::cancel() {
  removeObservers();
  sessionQueue_->async([self = shared_from_this()] {
    if (self->session_->isRunning()) self->session_->stopRunning();
  });
  captureQueue_->async([self = shared_from_this()] {
    self->isFinishing_ = true;
    self->completeStart(std::make_exception_ptr(CancellationError()));
    if (self->videoWriter_) self->videoWriter_->cancelWriting();
    if (self->audioWriter_) {
      self->audioWriter_->close();
      self->audioWriter_.reset();
    }
  });
}

DeviceCaptureRecorder::Output DeviceCaptureRecorder::finish() {
  removeObservers();
  sessionQueue_->sync([this] {
    if (session_->isRunning()) session_->stopRunning();
  });
  // Values only cross the queues: the caller throws its own copy.
  struct Result {
    DispatchSemaphore done{0};
    std::optional<Output> output;
    std::optional<DeviceCaptureError> error;
  };
  auto result = std::make_shared<Result>();
  auto self = shared_from_this();
  captureQueue_->async([self, result] {
    self->isFinishing_ = true;
    self->completeStart(std::make_exception_ptr(CancellationError()));
    if (!self->videoWriter_ || !self->videoInput_) {
      result->error = DeviceCaptureError::noVideoFrames(self->kind_);
      result->done.signal();
      return;
    }
    if (self->audioWriter_) {
      self->audioWriterClosedCleanly_ = self->audioWriter_->close() == audio_status::kNoError;
    }
    auto complete = [self, result] {
      try {
        result->output = self->finishOnQueue();
      } catch (const DeviceCaptureError& e) {
        result->error = e;
      }
      result->done.signal();
    };
    if (self->videoWriter_->status() == AssetWriterStatus::writing) {
      self->appendFinalFrame();
      self->videoInput_->markAsFinished();
      self->videoWriter_->finishWriting([self, complete] { self->captureQueue_->async(complete); });
    } else {
      complete();
    }
  });
  result->done.wait();
  if (result->error) throw DeviceCaptureError(*result->error);
  return std::move(*result->output);
}

// --- Video.

void DeviceCaptureRecorder::handleVideo(const SampleBuffer& sample) {
  if (isFinishing_ || !sample.imageBuffer()) return;
  const MediaTime p = sample.presentationTimeStamp();
  ++stats_.framesReceived;
  if (!stats_.firstFrameHostTime) stats_.firstFrameHostTime = p;
  stats_.lastFrameHostTime = p;
  if (pausedAt_) return;

  const MediaTime t = p - pauseOffset_;
  const auto& picture = *sample.imageBuffer();
  const Size size{static_cast<double>(picture.width()), static_cast<double>(picture.height())};

  if (!videoWriter_) {
    try {
      setUpVideoWriter(size, t);
    } catch (...) {
      failWriting(std::current_exception());
      return;
    }
    stats_.firstFrameSize = size;
  }
  if (!videoInput_ || !sessionStartTime_) return;

  if (lastSourceSize_ && *lastSourceSize_ != size) {
    const double seconds = (t - *sessionStartTime_).seconds();
    const auto atMs = seconds > 0 ? static_cast<std::int64_t>(seconds * 1000) : 0;
    const auto orientation = size.width > size.height ? device_canvas::Orientation::landscape
                                                      : device_canvas::Orientation::portrait;
    stats_.orientationChanges.push_back({atMs, picture.width(), picture.height(), orientation});
    kDeviceCaptureLog.info("Frame size changed to " + std::to_string(picture.width()) + "x" +
                           std::to_string(picture.height()) + " (" +
                           std::string(device_canvas::rawValue(orientation)) + ") at " +
                           std::to_string(atMs) + " ms");
  }
  lastSourceSize_ = size;

  if ((lastVideoTime_.isValid() && !(t > lastVideoTime_)) || !videoInput_->isReadyForMoreMediaData()) {
    ++stats_.framesDropped;
    return;
  }

  std::shared_ptr<const PixelBuffer> toWrite = sample.imageBuffer();
  if (stats_.canvas && (std::abs(size.width - stats_.canvas->width) >= 1 ||
                        std::abs(size.height - stats_.canvas->height) >= 1)) {
    toWrite = letterboxed(picture);
    if (!toWrite) {
      ++stats_.framesDropped;
      return;
    }
    ++stats_.framesLetterboxed;
  }

  if (videoInput_->append(SampleBuffer::video(toWrite, t))) {
    ++stats_.framesWritten;
    lastVideoTime_ = t;
    lastWrittenBuffer_ = toWrite;
    completeStart(nullptr);
    return;
  }
  const auto error = videoWriter_->error();
  failWriting(error ? std::make_exception_ptr(*error)
                    : std::make_exception_ptr(DeviceCaptureError::writerFailed("video append failed")));
}

void DeviceCaptureRecorder::setUpVideoWriter(Size firstFrameSize, MediaTime at) {
  const Size canvas = canvasFor(firstFrameSize.width, firstFrameSize.height);
  const int width = static_cast<int>(canvas.width);
  const int height = static_cast<int>(canvas.height);
  if (!environment_.writerFactory) throw DeviceCaptureError::writerFailed("no video writer");
  auto writer = environment_.writerFactory(videoURL_, AssetWriter::FileType::mpeg4);
  writer->setShouldOptimizeForNetworkUse(false);
  writer->setMovieFragmentInterval(MediaTime::make(300, kFileTimescale));

  VideoOutputSettings settings;
  settings.codec = VideoOutputSettings::Codec::h264;
  settings.width = width;
  settings.height = height;
  settings.compression.averageBitRate = device_canvas::videoBitRate(canvas.width, canvas.height);
  settings.compression.maxKeyFrameIntervalDuration = 1.0;
  settings.compression.expectedSourceFrameRate = kExpectedSourceFrameRate;
  settings.compression.allowFrameReordering = false;
  settings.compression.entropyMode = VideoOutputSettings::EntropyMode::cabac;
  auto input = std::make_shared<AssetWriterInput>(AssetWriterInput::MediaType::video, settings);
  input->setExpectsMediaDataInRealTime(true);
  input->setPreferredMediaChunkDuration(MediaTime::make(300, kFileTimescale));
  input->setMediaTimeScale(kVideoTrackTimescale);
  if (!writer->canAdd(*input)) throw DeviceCaptureError::writerFailed("video input not accepted");
  writer->add(input);
  pool_ = std::make_shared<PixelBufferPool>(PixelFormat::nv12VideoRange, width, height,
                                            kLetterboxPoolCapacity);
  if (!writer->startWriting()) {
    const auto error = writer->error();
    throw DeviceCaptureError::writerFailed(error ? error->errorDescription() : "could not start");
  }
  writer->startSession(at);
  videoWriter_ = std::move(writer);
  videoInput_ = std::move(input);
  sessionStartTime_ = at;
  stats_.canvas = canvas;
  kDeviceCaptureLog.info("Writing " + videoURL_.filename().string() + ": " + std::to_string(width) +
                         "x" + std::to_string(height) + " H.264 from first frame " +
                         sizeText(firstFrameSize));
}

std::shared_ptr<const PixelBuffer> DeviceCaptureRecorder::letterboxed(const PixelBuffer& picture) {
  if (!pool_) return nullptr;
  return letterboxNv12(picture, pool_->acquire());
}

void DeviceCaptureRecorder::failWriting(const std::exception_ptr& error) {
  const std::string text = localizedDescription(error);
  kDeviceCaptureLog.error("Video writer failed: " + text);
  // An error that already is a writer failure is passed on as it is.
  DeviceCaptureError failure = DeviceCaptureError::writerFailed(text);
  if (const auto e = errorOf<DeviceCaptureError>(error);
      e && e->kind() == DeviceCaptureError::Kind::writerFailed) {
    failure = *e;
  }
  if (firstFrameContinuation_) {
    completeStart(std::make_exception_ptr(failure));
    return;
  }
  if (didInterrupt_ || isFinishing_) return;
  didInterrupt_ = true;
  std::function<void(const DeviceCaptureError&)> handler;
  {
    std::lock_guard lock(observersMutex_);
    handler = onInterruption_;
  }
  if (handler) DispatchQueue::main().async([handler, failure] { handler(failure); });
}

void DeviceCaptureRecorder::appendFinalFrame() {
  if (!videoWriter_ || videoWriter_->status() != AssetWriterStatus::writing || !lastWrittenBuffer_ ||
      !videoInput_ || !videoInput_->isReadyForMoreMediaData()) {
    return;
  }
  const MediaTime end = (pausedAt_ ? *pausedAt_ : clockNow()) - pauseOffset_;
  if (lastVideoTime_.isValid() && !((end - lastVideoTime_).seconds() > kFinalFrameGapSeconds)) return;
  if (videoInput_->append(SampleBuffer::video(lastWrittenBuffer_, end))) ++stats_.framesWritten;
}

// --- Audio and finishing.

void DeviceCaptureRecorder::handleAudio(const SampleBuffer& sample) {
  if (isFinishing_) return;
  ++stats_.audioSamplesReceived;
  if (pausedAt_ || !sessionStartTime_ || audioWriterFailed_) return;
  const auto& pcm = sample.audioBuffer();
  if (!audioWriter_) {
    if (!pcm) return;
    try {
      setUpAudioWriter(*pcm);
    } catch (const std::exception& e) {
      audioWriterFailed_ = true;
      kDeviceCaptureLog.error(std::string("Device audio writer failed — continuing without it: ") +
                              e.what());
      return;
    }
  }
  if (!audioWriter_ || !pcm || pcm->sampleRate <= 0 || pcm->channelCount <= 0) return;

  const MediaTime p = sample.presentationTimeStamp() - pauseOffset_;
  if (!p.isValid() || p < *sessionStartTime_ ||
      (lastAudioEndTime_.isValid() && p < lastAudioEndTime_)) {
    return;
  }
  // The file's layout: mono stays mono, anything wider keeps its first two
  // channels.
  const int outChannels = pcm->channelCount < 2 ? 1 : 2;
  const int frames = pcm->frameCount();
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * outChannels);
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < outChannels; ++c) {
      const float v = pcm->interleaved[static_cast<std::size_t>(f) * pcm->channelCount + c];
      samples[static_cast<std::size_t>(f) * outChannels + c] =
          static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
  }
  const auto status = audioWriter_->writeAsync(static_cast<std::uint32_t>(frames), samples.data(),
                                               samples.size() * sizeof(std::int16_t));
  if (status == audio_status::kQueueFull) return;  // not ready: skipped, never waited for
  if (status != audio_status::kNoError) {
    audioWriterFailed_ = true;
    kDeviceCaptureLog.error("Device audio append failed — continuing without it: status " +
                            std::to_string(status));
    return;
  }
  ++stats_.audioBuffersWritten;
  lastAudioEndTime_ = p + MediaTime::make(frames, pcm->sampleRate);
}

void DeviceCaptureRecorder::setUpAudioWriter(const AudioPcmBuffer& format) {
  if (!deviceAudioURL_ || !sessionStartTime_) return;
  const double sampleRate = format.sampleRate > 0 ? format.sampleRate : 48000;
  const std::uint32_t channels = format.channelCount > 0 && format.channelCount < 2 ? 1 : 2;
  const std::uint32_t bitRate = channels == 1 ? 96000 : 128000;
  if (!environment_.audioFiles) throw DeviceCaptureError::writerFailed("audio could not start");
  auto created = environment_.audioFiles->createAacFile(*deviceAudioURL_, sampleRate, channels);
  if (!created.ok() || !created.value) {
    throw DeviceCaptureError::writerFailed("audio could not start");
  }
  if (created.value->setClientFormat(AudioStreamFormat::packedInt16(sampleRate, channels)) !=
          audio_status::kNoError ||
      created.value->setEncoderBitRate(bitRate) != audio_status::kNoError) {
    throw DeviceCaptureError::writerFailed("audio input not accepted");
  }
  audioWriter_ = std::move(created.value);
  stats_.audioFormat = std::to_string(static_cast<std::int64_t>(sampleRate)) + " Hz, " +
                       std::to_string(format.channelCount) + " ch, lpcm";
  kDeviceCaptureLog.info("Device audio: " + *stats_.audioFormat);
}

DeviceCaptureRecorder::Output DeviceCaptureRecorder::finishOnQueue() {
  Output output;
  const auto status = videoWriter_->status();
  if (status != AssetWriterStatus::completed) {
    const auto error = videoWriter_->error();
    kDeviceCaptureLog.error("Video did not close cleanly (status " +
                            std::to_string(static_cast<int>(status)) +
                            "): " + (error ? error->errorDescription() : "no error"));
    output.problems.push_back(problemText());
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(videoURL_, ec);
  if (ec || size == 0) throw DeviceCaptureError::writerFailed("no video data was written");

  const bool audioExists = audioWriter_ != nullptr;
  if (audioExists && audioWriterClosedCleanly_ && !audioWriterFailed_ && stats_.audioBuffersWritten > 0) {
    output.deviceAudioURL = deviceAudioURL_;
  } else if (audioExists) {
    kDeviceCaptureLog.warning(
        "Device audio not kept (status " +
        std::to_string(audioStatusNumber(true, audioWriterClosedCleanly_ && !audioWriterFailed_)) +
        ")");
  }
  kDeviceCaptureLog.info("Finished: " + stats_.description());
  output.videoURL = videoURL_;
  output.stats = stats_;
  return output;
}

}  // namespace quendix
