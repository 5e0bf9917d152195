#include "platform/video_writer/linux/FfmpegAssetWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "foundation/DispatchQueue.h"
#include "platform/ffmpeg/FfmpegHandles.h"
#include "platform/video_writer/linux/FfmpegEncoder.h"
#include "platform/video_writer/linux/FfmpegMuxer.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace quendix {
namespace {

// Error codes of the writer's domain.
enum WriterErrorCode : long {
  kCannotCreateFile = 1,
  kEncoderUnavailable = 2,
  kEncodingFailed = 3,
  kWriteFailed = 4,
  kUnsupportedSettings = 5,
  kNonIncreasingTime = 6,
};

constexpr std::int32_t kDefaultTrackTimescale = 60000;
// The file is brought up to the newest frame a little more often than the
// movie-fragment interval, leaving this much of the interval for a frame's
// way from the capture to the encoder, the grid and the timer's slack: a
// file cut off at any moment then plays to within the interval of it.
constexpr auto kWriteOutHeadroom = std::chrono::milliseconds(150);

MediaError writerError(long code, std::string description,
                       std::optional<std::string> recovery = std::nullopt) {
  return MediaError(MediaError::kWriterDomain, code, std::move(description), std::move(recovery));
}

MediaError posixError(long code, int err, std::string description, std::string recovery) {
  auto underlying = std::make_shared<MediaError>(MediaError::kPosixDomain, err, std::strerror(err));
  return MediaError(MediaError::kWriterDomain, code, std::move(description), std::move(recovery),
                    std::move(underlying));
}

}  // namespace

struct FfmpegAssetWriter::Impl : std::enable_shared_from_this<Impl> {
  class VideoTrack;

  Impl(std::filesystem::path url, Options opts)
      : outputURL(std::move(url)),
        options(std::move(opts)),
        encoderQueue(std::make_shared<DispatchQueue>("com.quendix.videoWriter.encoder")) {}

  // --- Constant after construction.
  const std::filesystem::path outputURL;
  const Options options;
  const std::shared_ptr<DispatchQueue> encoderQueue;

  // --- Guarded by `mutex`; read from any thread.
  mutable std::mutex mutex;
  AssetWriterStatus status = AssetWriterStatus::unknown;
  std::optional<MediaError> error;
  bool optimizeForNetworkUse = false;
  MediaTime fragmentInterval = MediaTime::make(1, 2);
  std::shared_ptr<AssetWriterInput> input;
  std::shared_ptr<VideoTrack> track;
  MediaTime sessionStart;
  MediaTime sessionEnd;
  bool finishing = false;  // finishWriting or cancelWriting was called

  // --- Frames appended and not yet encoded.
  std::atomic<std::size_t> inFlight{0};
  // --- Where the input vouched that its last picture still stood, on the
  // track; repeats go no further when the input marks such times.
  bool repeatsOnlyWhereMarked = false;  // set before the first frame
  std::atomic<std::int64_t> unchangedThroughPts{INT64_MIN};

  // --- Touched only on the encoder queue (and by startWriting before the
  // first frame is queued).
  int fd = -1;
  bool createdFile = false;  // this writer made the file (and may remove it)
  std::unique_ptr<FfmpegEncoder> encoder;
  std::unique_ptr<FfmpegMuxer> muxer;
  ffmpeg::PacketPtr heldPacket;  // last packet, written once the next one fixes its duration
  // The last picture sent to the encoder, for the repeats of a still screen.
  ffmpeg::FramePtr lastFrame;
  bool lastFrameBorrowed = false;           // wraps a capture buffer rather than a copy
  std::int64_t lastEncodedPts = INT64_MIN;  // repeats included
  // The last real frame: its time and when it was encoded. Repeats are
  // placed from it, so that their rounding to the grid never adds up.
  std::int64_t lastRealPts = INT64_MIN;
  Clock::TimePoint lastRealAt;
  // How often the file is brought up to the newest frame, and when the
  // frame it now ends with was encoded (or, for a repeat, would have been).
  Clock::Duration writeOutEvery{};
  Clock::TimePoint writtenOutAt;
  bool writeOutArmed = false;
  // The recording is paused: no repeats. The paused span is cut from the
  // time line, so the clocks above move on by it at the resume.
  bool paused = false;
  Clock::TimePoint pausedAt;
  std::int64_t repeatsWritten = 0;
  std::int64_t framesTooLate = 0;  // came after a repeat that already covered their time

  AssetWriterStatus currentStatus() const {
    std::lock_guard lock(mutex);
    return status;
  }

  // Moves to failed (once) and keeps the first error.
  void fail(MediaError e) {
    std::lock_guard lock(mutex);
    if (status == AssetWriterStatus::writing || status == AssetWriterStatus::unknown) {
      status = AssetWriterStatus::failed;
      error = std::move(e);
    }
  }

  bool setUp();
  bool openFile();
  bool openEncoder(const AssetWriterInput& in, std::int32_t timescale);
  bool openMuxer(std::int32_t timescale);
  void encode(const SampleBuffer& sample, std::int64_t pts);
  bool sendFrame(AVFrame* frame);
  bool writeOut(Clock::TimePoint coveredAt);
  void armWriteOut();
  void writeOutWhenDue();
  void keepOwnCopyOfLastFrame();
  bool drainPackets();
  bool writeHeldPacket(std::int64_t duration);
  void finishOnQueue();
  void closeFile(bool removeFile);
  void failWrite(int rc, const std::string& what);
};

// The sink behind the added video input. Holds the writer weakly: the input
// may outlive it.
class FfmpegAssetWriter::Impl::VideoTrack final : public AssetWriterInput::Sink {
 public:
  explicit VideoTrack(std::weak_ptr<Impl> impl) : impl_(std::move(impl)) {}

  bool isReadyForMoreMediaData() const override {
    auto impl = impl_.lock();
    if (!impl) return false;
    {
      std::lock_guard lock(impl->mutex);
      if (impl->status != AssetWriterStatus::writing || impl->finishing || finished_) return false;
    }
    return impl->inFlight.load() < impl->options.queueCapacity;
  }

  bool append(const SampleBuffer& sample) override;

  void markUnchangedThrough(MediaTime time) override {
    auto impl = impl_.lock();
    if (!impl) return;
    MediaTime start;
    {
      std::lock_guard lock(impl->mutex);
      start = impl->sessionStart;
    }
    if (!start.isValid() || !time.isValid()) return;
    const MediaTime onTrack = (time - start).convertScale(timescale);
    if (!onTrack.isValid()) return;
    std::int64_t known = impl->unchangedThroughPts.load();
    while (onTrack.value() > known &&
           !impl->unchangedThroughPts.compare_exchange_weak(known, onTrack.value())) {
    }
  }

  void markAsFinished() override {
    if (auto impl = impl_.lock()) {
      std::lock_guard lock(impl->mutex);
      finished_ = true;
    }
  }

  std::int32_t timescale = kDefaultTrackTimescale;

 private:
  std::weak_ptr<Impl> impl_;
  bool finished_ = false;            // guarded by the writer's mutex
  std::int64_t lastPts = INT64_MIN;  // only the appending thread touches it
};

bool FfmpegAssetWriter::Impl::VideoTrack::append(const SampleBuffer& sample) {
  auto impl = impl_.lock();
  if (!impl) return false;
  MediaTime start;
  {
    std::lock_guard lock(impl->mutex);
    if (impl->status != AssetWriterStatus::writing || impl->finishing || finished_) return false;
    start = impl->sessionStart;
  }
  if (!start.isValid()) return false;  // no session yet
  if (!sample.isValid() || sample.mediaType() != SampleBuffer::MediaType::video ||
      !sample.imageBuffer()) {
    return false;
  }
  MediaTime onTrack = (sample.presentationTimeStamp() - start).convertScale(timescale);
  if (!onTrack.isValid() || onTrack.value() < 0) return false;  // before the session
  if (onTrack.value() <= lastPts) {
    impl->fail(writerError(
        kNonIncreasingTime,
        "A video frame at " + onTrack.description() + " does not come after the previous frame (" +
            MediaTime::make(lastPts, timescale).description() + ").",
        "Frame times must increase; this is a fault of the recorder, please report it."));
    return false;
  }
  lastPts = onTrack.value();
  impl->inFlight.fetch_add(1);
  std::weak_ptr<Impl> weak = impl;
  impl->encoderQueue->async([weak, sample, pts = onTrack.value()] {
    if (auto self = weak.lock()) {
      self->encode(sample, pts);
      self->inFlight.fetch_sub(1);
    }
  });
  return true;
}

// A failed write of the file names the system's reason when there is one.
void FfmpegAssetWriter::Impl::failWrite(int rc, const std::string& what) {
  const int err = muxer ? muxer->lastWriteErrno() : 0;
  if (err) {
    fail(posixError(kWriteFailed, err, what + ": " + std::strerror(err) + ".",
                    "Free some disk space and record again."));
  } else {
    fail(writerError(kWriteFailed, what + ": " + ffmpeg::errorText(rc) + ".",
                     "Free some disk space and record again."));
  }
}

bool FfmpegAssetWriter::Impl::openFile() {
  fd = ::open(outputURL.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    int err = errno;
    fail(posixError(
        kCannotCreateFile, err,
        "Couldn't create the video file " + outputURL.string() + ": " + std::strerror(err) + ".",
        err == EEXIST ? "Remove the old file or choose a new name."
                      : "Check that the folder exists and can be written."));
    return false;
  }
  createdFile = true;
  return true;
}

bool FfmpegAssetWriter::Impl::openEncoder(const AssetWriterInput& in, std::int32_t timescale) {
  const VideoOutputSettings& s = *in.outputSettings();
  encoder = std::make_unique<FfmpegEncoder>();
  int rc = encoder->open(s, timescale, options.x264Preset, options.encoderThreads,
                         options.subpixelMotion, options.weightedPrediction);
  if (rc == AVERROR_ENCODER_NOT_FOUND) {
    fail(writerError(kEncoderUnavailable, "The H.264 encoder (libx264) is not available.",
                     "Install FFmpeg with libx264 (Debian: libavcodec59 with libx264)."));
    return false;
  }
  if (rc < 0) {
    fail(writerError(kUnsupportedSettings,
                     "The H.264 encoder refused the settings " + std::to_string(s.width) + "x" +
                         std::to_string(s.height) + ": " + ffmpeg::errorText(rc) + ".",
                     "Record a smaller area or window."));
    return false;
  }
  return true;
}

bool FfmpegAssetWriter::Impl::openMuxer(std::int32_t timescale) {
  MediaTime interval;
  {
    std::lock_guard lock(mutex);
    interval = fragmentInterval;
  }
  auto fragmentMicros = static_cast<std::int64_t>(interval.seconds() * 1'000'000);
  const auto fragment = std::chrono::microseconds(fragmentMicros);
  writeOutEvery = std::max<Clock::Duration>(fragment - kWriteOutHeadroom, fragment / 2);
  muxer = std::make_unique<FfmpegMuxer>(fd);
  int rc = muxer->open(encoder->context(), timescale, fragmentMicros);
  if (rc == AVERROR(ENOSYS)) {
    fail(writerError(kEncoderUnavailable, "The MPEG-4 muxer of FFmpeg is not available.",
                     "Install FFmpeg's libavformat."));
    return false;
  }
  if (rc < 0) {
    if (muxer->lastWriteErrno()) {
      failWrite(rc, "Couldn't write the video file");
    } else {
      fail(writerError(kUnsupportedSettings,
                       "Couldn't start the MPEG-4 file: " + ffmpeg::errorText(rc) + "."));
    }
    return false;
  }
  return true;
}

bool FfmpegAssetWriter::Impl::setUp() {
  std::int32_t timescale = kDefaultTrackTimescale;
  std::shared_ptr<AssetWriterInput> in;
  {
    std::lock_guard lock(mutex);
    in = input;
  }
  if (in->mediaTimeScale() > 0) timescale = in->mediaTimeScale();
  track->timescale = timescale;
  repeatsOnlyWhereMarked = in->marksUnchangedTimes();
  if (!openFile()) return false;
  if (!openEncoder(*in, timescale) || !openMuxer(timescale)) {
    closeFile(true);
    return false;
  }
  return true;
}

void FfmpegAssetWriter::Impl::encode(const SampleBuffer& sample, std::int64_t pts) {
  if (currentStatus() != AssetWriterStatus::writing || !encoder) return;
  if (pts <= lastEncodedPts) {
    // A repeat of the still screen already stands at this time. The picture
    // is newer than the repeated one, though: the next repeat shows it, or a
    // single change that reached the encoder just after a repeat would never
    // appear in the file.
    ++framesTooLate;
    bool wraps = false;
    if (ffmpeg::FramePtr late = encoder->frameFor(sample, wraps)) {
      lastFrame = std::move(late);
      lastFrameBorrowed = wraps;
    }
    armWriteOut();
    return;
  }
  bool wrapsPicture = false;
  ffmpeg::FramePtr frame = encoder->frameFor(sample, wrapsPicture);
  if (!frame) {
    fail(writerError(kEncodingFailed, "Couldn't prepare a video frame for the encoder.",
                     "The computer may be out of memory; close other programs and record again."));
    return;
  }
  frame->pts = pts;
  const bool firstFrame = lastRealPts == INT64_MIN;
  if (!sendFrame(frame.get())) return;
  lastFrameBorrowed = wrapsPicture;
  lastFrame = std::move(frame);
  lastRealPts = pts;
  lastRealAt = Clock::current().now();
  if (firstFrame) writtenOutAt = lastRealAt;
  if (lastRealAt - writtenOutAt >= writeOutEvery && !writeOut(lastRealAt)) return;
  armWriteOut();
}

bool FfmpegAssetWriter::Impl::sendFrame(AVFrame* frame) {
  int rc = encoder->send(frame);
  if (rc < 0) {
    fail(writerError(kEncodingFailed, "The H.264 encoder failed: " + ffmpeg::errorText(rc) + "."));
    return false;
  }
  lastEncodedPts = frame->pts;
  return drainPackets();
}

// Closes the fragment: the file then plays up to the frame the encoder got
// last, which it still holds until the next one fixes its duration.
bool FfmpegAssetWriter::Impl::writeOut(Clock::TimePoint coveredAt) {
  if (int rc = muxer->closeFragment(); rc < 0) {
    failWrite(rc, "Couldn't write the video file");
    return false;
  }
  writtenOutAt = coveredAt;
  return true;
}

void FfmpegAssetWriter::Impl::armWriteOut() {
  if (writeOutArmed) return;
  writeOutArmed = true;
  std::weak_ptr<Impl> weak = weak_from_this();
  const Clock::Duration wait = writtenOutAt + writeOutEvery - Clock::current().now();
  encoderQueue->asyncAfter(std::max(wait, Clock::Duration(0)), [weak] {
    if (auto self = weak.lock()) {
      self->writeOutArmed = false;
      self->writeOutWhenDue();
    }
  });
}

// Nothing has brought the file up to date for a while. A recent last frame
// only needs its fragment closed; after a longer still stretch the held
// frame goes into the file lasting up to a repeat of itself on the frame
// grid, and repeats follow while the screen stays still, each one
// skipped-block frame.
void FfmpegAssetWriter::Impl::writeOutWhenDue() {
  if (paused) return;
  if (currentStatus() != AssetWriterStatus::writing || !encoder || !lastFrame) return;
  {
    std::lock_guard lock(mutex);
    if (finishing) return;
  }
  const Clock::TimePoint now = Clock::current().now();
  if (now - writtenOutAt < writeOutEvery) {
    armWriteOut();  // a frame came meanwhile
    return;
  }
  // Frames queued behind this write the file out themselves; a repeat now
  // would stand where they belong.
  if (inFlight.load() > 0) return;
  if (now - lastRealAt < writeOutEvery / 2) {
    if (writeOut(lastRealAt)) armWriteOut();
    return;
  }
  const AVRational tb = encoder->timeBase();
  const auto frameTime =
      std::chrono::nanoseconds(av_rescale(encoder->frameTicks(), 1'000'000'000LL * tb.num, tb.den));
  std::int64_t frames = std::max<std::int64_t>(1, (now - lastRealAt) / frameTime);
  if (repeatsOnlyWhereMarked) {
    // Past the last time the source vouched for, the screen may have
    // changed without its picture reaching us (a stalled capture): a repeat
    // there would show an old picture under a later time.
    const std::int64_t vouched = unchangedThroughPts.load();
    frames = vouched > lastRealPts
                 ? std::min(frames, (vouched - lastRealPts) / encoder->frameTicks())
                 : 0;
  }
  const std::int64_t repeatPts = lastRealPts + frames * encoder->frameTicks();
  Clock::TimePoint coveredAt = now;
  // A frame interval on from what stands last: across a cut the grids of
  // the frames before and after it differ.
  if (frames > 0 && repeatPts >= lastEncodedPts + encoder->frameTicks()) {
    keepOwnCopyOfLastFrame();
    ffmpeg::FramePtr repeat(av_frame_clone(lastFrame.get()));
    if (!repeat) return;
    repeat->pts = repeatPts;
    if (!sendFrame(repeat.get())) return;
    ++repeatsWritten;
    coveredAt = lastRealAt + frames * frameTime;
  }
  if (writeOut(coveredAt)) armWriteOut();
}

// The repeats of a still screen keep a copy of their own, so that no
// capture buffer stays held while nothing moves.
void FfmpegAssetWriter::Impl::keepOwnCopyOfLastFrame() {
  if (!lastFrame || !lastFrameBorrowed) return;
  ffmpeg::FramePtr copy(av_frame_alloc());
  copy->format = lastFrame->format;
  copy->width = lastFrame->width;
  copy->height = lastFrame->height;
  if (av_frame_get_buffer(copy.get(), 0) < 0 || av_frame_copy(copy.get(), lastFrame.get()) < 0 ||
      av_frame_copy_props(copy.get(), lastFrame.get()) < 0) {
    return;
  }
  lastFrame = std::move(copy);
  lastFrameBorrowed = false;
}

bool FfmpegAssetWriter::Impl::drainPackets() {
  for (;;) {
    ffmpeg::PacketPtr packet;
    int rc = encoder->receive(packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) {
      fail(
          writerError(kEncodingFailed, "The H.264 encoder failed: " + ffmpeg::errorText(rc) + "."));
      return false;
    }
    if (heldPacket && !writeHeldPacket(packet->dts - heldPacket->dts)) return false;
    heldPacket = std::move(packet);
  }
}

bool FfmpegAssetWriter::Impl::writeHeldPacket(std::int64_t duration) {
  ffmpeg::PacketPtr packet = std::move(heldPacket);
  packet->duration = std::max<std::int64_t>(1, duration);
  if (int rc = muxer->write(*packet, encoder->timeBase()); rc < 0) {
    failWrite(rc, "Couldn't write the video file");
    return false;
  }
  return true;
}

void FfmpegAssetWriter::Impl::finishOnQueue() {
  if (currentStatus() == AssetWriterStatus::writing) {
    bool ok = encoder->send(nullptr) >= 0 && drainPackets();
    if (ok && heldPacket) {
      std::int64_t duration = encoder->frameTicks();
      MediaTime start, end;
      {
        std::lock_guard lock(mutex);
        start = sessionStart;
        end = sessionEnd;
      }
      if (end.isValid() && start.isValid()) {
        MediaTime endOnTrack = (end - start).convertScale(encoder->timeBase().den);
        if (endOnTrack.isValid() && endOnTrack.value() > heldPacket->pts) {
          duration = endOnTrack.value() - heldPacket->pts;
        }
      }
      ok = writeHeldPacket(duration);
    }
    if (ok) {
      if (int rc = muxer->finish(); rc < 0) {
        failWrite(rc, "Couldn't finish the video file");
      } else if (::fsync(fd) != 0 && errno != EINVAL) {
        int err = errno;
        fail(posixError(kWriteFailed, err,
                        "Couldn't save the video file: " + std::string(std::strerror(err)) + ".",
                        "Free some disk space and record again."));
      }
    }
  }
  closeFile(false);
  std::lock_guard lock(mutex);
  if (status == AssetWriterStatus::writing) status = AssetWriterStatus::completed;
}

void FfmpegAssetWriter::Impl::closeFile(bool removeFile) {
  encoder.reset();
  heldPacket.reset();
  lastFrame.reset();
  muxer.reset();
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
  if (removeFile && createdFile) {
    std::error_code ec;
    std::filesystem::remove(outputURL, ec);
    createdFile = false;
  }
}

FfmpegAssetWriter::FfmpegAssetWriter(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::shared_ptr<FfmpegAssetWriter> FfmpegAssetWriter::make(std::filesystem::path outputURL,
                                                           FileType fileType, Options options) {
  if (fileType != FileType::mpeg4) {
    throw writerError(kUnsupportedSettings, "Only MPEG-4 files can be written.");
  }
  if (options.queueCapacity < 1) options.queueCapacity = 1;
  // The program logs through its own logger; FFmpeg's per-encode chatter on
  // standard error is kept to real errors.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
  auto impl = std::make_shared<Impl>(std::move(outputURL), std::move(options));
  return std::shared_ptr<FfmpegAssetWriter>(new FfmpegAssetWriter(std::move(impl)));
}

AssetWriterFactory FfmpegAssetWriter::factory(Options options) {
  return
      [options](const std::filesystem::path& url, FileType type) -> std::shared_ptr<AssetWriter> {
        return make(url, type, options);
      };
}

FfmpegAssetWriter::~FfmpegAssetWriter() {
  // Close what is still open on the encoder queue, after the frames already
  // queued; the file keeps every fragment written so far.
  auto impl = impl_;
  {
    std::lock_guard lock(impl->mutex);
    impl->finishing = true;
  }
  impl->encoderQueue->async([impl] { impl->closeFile(false); });
}

const std::filesystem::path& FfmpegAssetWriter::outputURL() const {
  return impl_->outputURL;
}

AssetWriterStatus FfmpegAssetWriter::status() const {
  return impl_->currentStatus();
}

std::optional<MediaError> FfmpegAssetWriter::error() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->error;
}

void FfmpegAssetWriter::setShouldOptimizeForNetworkUse(bool value) {
  std::lock_guard lock(impl_->mutex);
  impl_->optimizeForNetworkUse = value;
}

void FfmpegAssetWriter::setMovieFragmentInterval(MediaTime interval) {
  std::lock_guard lock(impl_->mutex);
  if (interval.isValid() && interval > MediaTime::zero()) impl_->fragmentInterval = interval;
}

bool FfmpegAssetWriter::canAdd(const AssetWriterInput& input) const {
  std::lock_guard lock(impl_->mutex);
  if (impl_->status != AssetWriterStatus::unknown || impl_->input) return false;
  if (input.isAttached() || input.mediaType() != AssetWriterInput::MediaType::video) return false;
  const auto& s = input.outputSettings();
  return s && s->codec == VideoOutputSettings::Codec::h264 && s->width >= 2 && s->height >= 2 &&
         s->width % 2 == 0 && s->height % 2 == 0;
}

void FfmpegAssetWriter::add(std::shared_ptr<AssetWriterInput> input) {
  if (!canAdd(*input)) return;
  auto track = std::make_shared<Impl::VideoTrack>(impl_);
  if (!input->attach(track)) return;
  std::lock_guard lock(impl_->mutex);
  impl_->input = std::move(input);
  impl_->track = std::move(track);
}

bool FfmpegAssetWriter::startWriting() {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->status != AssetWriterStatus::unknown)
      return impl_->status == AssetWriterStatus::writing;
    if (!impl_->input) {
      impl_->status = AssetWriterStatus::failed;
      impl_->error = writerError(kUnsupportedSettings, "The writer has no input to write.",
                                 "Add a video input before starting to write.");
      return false;
    }
    if (impl_->optimizeForNetworkUse) {
      impl_->status = AssetWriterStatus::failed;
      impl_->error = writerError(kUnsupportedSettings,
                                 "Optimising for network use would rewrite the file at the end, "
                                 "which this writer never does.",
                                 "Leave optimisation for network use off.");
      return false;
    }
  }
  bool ok = false;
  auto impl = impl_;
  performOn(*impl->encoderQueue, [&] { ok = impl->setUp(); });
  if (!ok) return false;
  std::lock_guard lock(impl_->mutex);
  if (impl_->status != AssetWriterStatus::unknown) return false;
  impl_->status = AssetWriterStatus::writing;
  return true;
}

void FfmpegAssetWriter::startSession(MediaTime sourceTime) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->status == AssetWriterStatus::writing && !impl_->sessionStart.isValid()) {
    impl_->sessionStart = sourceTime;
  }
}

void FfmpegAssetWriter::endSession(MediaTime sourceTime) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->status == AssetWriterStatus::writing) impl_->sessionEnd = sourceTime;
}

void FfmpegAssetWriter::finishWriting(std::function<void()> completion) {
  {
    std::lock_guard lock(impl_->mutex);
    bool canFinish = impl_->status == AssetWriterStatus::writing && !impl_->finishing;
    if (canFinish) impl_->finishing = true;
    if (!canFinish) {
      // Nothing to finish: answer at once, from the writer's own queue.
      if (completion) impl_->encoderQueue->async(std::move(completion));
      return;
    }
  }
  auto impl = impl_;
  impl->encoderQueue->async([impl, completion = std::move(completion)] {
    impl->finishOnQueue();
    if (completion) completion();
  });
}

void FfmpegAssetWriter::setPaused(bool paused, std::optional<MediaTime> cut) {
  std::weak_ptr<Impl> weak = impl_;
  impl_->encoderQueue->async([weak, paused, cut] {
    auto self = weak.lock();
    if (!self || self->paused == paused) return;
    self->paused = paused;
    const Clock::TimePoint now = Clock::current().now();
    if (paused) {
      self->pausedAt = now;
      return;
    }
    const Clock::Duration pausedFor = now - self->pausedAt;
    self->writtenOutAt += pausedFor;
    if (cut && cut->isValid() && self->encoder && self->lastRealPts != INT64_MIN) {
      // The frames after the resume stand `cut` earlier than their capture
      // times: the repeats go on from the last frame moved back by as much,
      // so they share the later frames' grid instead of falling between them.
      self->lastRealPts -= cut->convertScale(self->encoder->timeBase().den).value();
    } else {
      self->lastRealAt += pausedFor;
    }
    if (self->lastFrame) self->armWriteOut();
  });
}

void FfmpegAssetWriter::cancelWriting() {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->status == AssetWriterStatus::completed ||
        impl_->status == AssetWriterStatus::failed ||
        impl_->status == AssetWriterStatus::cancelled) {
      return;
    }
    impl_->status = AssetWriterStatus::cancelled;
    impl_->finishing = true;
  }
  auto impl = impl_;
  performOn(*impl->encoderQueue, [impl] { impl->closeFile(true); });
}

}  // namespace quendix
