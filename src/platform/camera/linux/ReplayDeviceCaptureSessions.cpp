#include "platform/camera/linux/ReplayDeviceCaptureSessions.h"

#include <cstdlib>
#include <mutex>

#include "foundation/Signal.h"
#include "platform/camera/linux/StandInCaptureDevices.h"
#include "platform/ffmpeg/FfmpegHandles.h"
#include "platform/media/MediaError.h"
#include "platform/media/PixelBuffer.h"

namespace quendix {
namespace {

MediaError replayError(const std::string& text) {
  return MediaError(MediaError::kCaptureDomain, 1, text);
}

// Decodes the file's video stream picture by picture, rewinding at the end.
class Decoder {
 public:
  explicit Decoder(const std::filesystem::path& file) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) {
      throw replayError("Could not open " + file.string());
    }
    format_.reset(format);
    if (avformat_find_stream_info(format_.get(), nullptr) < 0) throw replayError("Unreadable video");
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) throw replayError("The file has no video");
    codec_.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(codec_.get(), format_->streams[stream_]->codecpar);
    if (avcodec_open2(codec_.get(), codec, nullptr) < 0) throw replayError("No decoder for the video");
    const AVRational rate = av_guess_frame_rate(format_.get(), format_->streams[stream_], nullptr);
    frameSeconds_ = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30;
    width_ = codec_->width & ~1;
    height_ = codec_->height & ~1;
    if (width_ < 2 || height_ < 2) throw replayError("The video has no picture size");
  }

  double frameSeconds() const { return frameSeconds_; }
  int width() const { return width_; }
  int height() const { return height_; }

  std::shared_ptr<PixelBuffer> next() {
    for (int attempts = 0; attempts < 100000; ++attempts) {
      if (avcodec_receive_frame(codec_.get(), frame_.get()) == 0) return convert();
      const int read = av_read_frame(format_.get(), packet_.get());
      if (read < 0) {
        // The end: play it again.
        av_seek_frame(format_.get(), stream_, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec_.get());
        if (++rewinds_ > 2 && !produced_) return nullptr;
        continue;
      }
      if (packet_->stream_index == stream_) avcodec_send_packet(codec_.get(), packet_.get());
      av_packet_unref(packet_.get());
    }
    return nullptr;
  }

 private:
  std::shared_ptr<PixelBuffer> convert() {
    std::shared_ptr<PixelBuffer> out = PixelBuffer::make(PixelFormat::nv12VideoRange, width_, height_);
    scaler_.reset(sws_getCachedContext(scaler_.release(), frame_->width, frame_->height,
                                       static_cast<AVPixelFormat>(frame_->format), width_, height_,
                                       AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!out || !scaler_) return nullptr;
    std::uint8_t* dst[4] = {out->plane(0), out->plane(1), nullptr, nullptr};
    int strides[4] = {out->stride(0), out->stride(1), 0, 0};
    sws_scale(scaler_.get(), frame_->data, frame_->linesize, 0, frame_->height, dst, strides);
    produced_ = true;
    return out;
  }

  ffmpeg::InputFormatPtr format_;
  ffmpeg::CodecContextPtr codec_;
  ffmpeg::FramePtr frame_{av_frame_alloc()};
  ffmpeg::PacketPtr packet_{av_packet_alloc()};
  ffmpeg::SwsContextPtr scaler_;
  int stream_ = -1;
  double frameSeconds_ = 1.0 / 30;
  int width_ = 0;
  int height_ = 0;
  int rewinds_ = 0;
  bool produced_ = false;
};

class ReplaySession final : public DeviceCaptureSession,
                            public std::enable_shared_from_this<ReplaySession> {
 public:
  explicit ReplaySession(const std::filesystem::path& file) : decoder_(file) {}

  std::string localizedName() const override { return "iPhone (replay)"; }
  std::string modelId() const override { return "iOS Device"; }
  std::vector<std::string> portMediaTypes() const override { return {"video"}; }
  std::vector<DeviceCaptureFormat> formats() const override { return {activeFormat()}; }
  DeviceCaptureFormat activeFormat() const override {
    const double fps = 1.0 / decoder_.frameSeconds();
    return {decoder_.width(), decoder_.height(), static_cast<std::uint32_t>(PixelFormat::nv12VideoRange),
            {{fps, fps}}};
  }
  std::optional<std::string> setActiveFormat(std::size_t) override { return std::nullopt; }
  bool addVideoOutput(std::function<void(const SampleBuffer&)> frames, std::function<void()>,
                      std::shared_ptr<DispatchQueue> queue) override {
    std::lock_guard lock(mutex_);
    frames_ = std::move(frames);
    framesQueue_ = std::move(queue);
    return true;
  }
  bool addAudioOutput(std::function<void(const SampleBuffer&)>, std::shared_ptr<DispatchQueue>) override {
    return false;
  }
  void startRunning() override {
    std::lock_guard lock(mutex_);
    if (running_) return;
    running_ = true;
    schedule(++generation_);
  }
  void stopRunning() override {
    std::lock_guard lock(mutex_);
    running_ = false;
    ++generation_;
  }
  bool isRunning() const override {
    std::lock_guard lock(mutex_);
    return running_;
  }
  Subscription observe(EventObserver observer) override { return events_.connect(std::move(observer)); }

 private:
  void schedule(std::uint64_t generation) {
    std::weak_ptr<ReplaySession> weak = weak_from_this();
    queue_->asyncAfter(std::chrono::duration_cast<Clock::Duration>(
                           std::chrono::duration<double>(decoder_.frameSeconds())),
                       [weak, generation] {
                         if (auto self = weak.lock()) self->tick(generation);
                       });
  }
  void tick(std::uint64_t generation) {
    {
      std::lock_guard lock(mutex_);
      if (!running_ || generation != generation_) return;
      schedule(generation);
    }
    auto picture = decoder_.next();  // on queue_ only
    if (!picture) {
      events_.emit(Event::runtimeError, "the replayed video cannot be decoded");
      stopRunning();
      return;
    }
    std::function<void(const SampleBuffer&)> frames;
    std::shared_ptr<DispatchQueue> queue;
    {
      std::lock_guard lock(mutex_);
      frames = frames_;
      queue = framesQueue_;
    }
    if (!frames || !queue) return;
    auto sample = SampleBuffer::video(std::move(picture), MediaTime::hostNow());
    queue->async([frames, sample] { frames(sample); });
  }

  Decoder decoder_;
  std::shared_ptr<DispatchQueue> queue_ = std::make_shared<DispatchQueue>("com.quendix.deviceReplay");
  mutable std::mutex mutex_;
  bool running_ = false;          // guarded by mutex_
  std::uint64_t generation_ = 0;  // guarded by mutex_
  std::function<void(const SampleBuffer&)> frames_;
  std::shared_ptr<DispatchQueue> framesQueue_;
  Signal<Event, const std::string&> events_;
};

// The recorder owns a unique_ptr; the timer blocks hold the session weakly.
class ReplayHandle final : public ForwardingDeviceCaptureSession {
 public:
  using ForwardingDeviceCaptureSession::ForwardingDeviceCaptureSession;
  ~ReplayHandle() override { shared().stopRunning(); }
};

}  // namespace

std::optional<std::filesystem::path> ReplayDeviceCaptureSessions::configuredReplayVideo() {
  const char* value = std::getenv("QUENDIX_DEVICE_REPLAY_VIDEO");
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

ReplayDeviceCaptureSessions::ReplayDeviceCaptureSessions(std::optional<std::filesystem::path> replayVideo)
    : replayVideo_(std::move(replayVideo)) {}

std::unique_ptr<DeviceCaptureSession> ReplayDeviceCaptureSessions::open(const std::string& deviceId) {
  if (!replayVideo_ || deviceId != StandInCaptureDevices::kDemoUniqueId) {
    throw MediaError(MediaError::kCaptureDomain, 19, "The device is not connected.");
  }
  return std::make_unique<ReplayHandle>(std::make_shared<ReplaySession>(*replayVideo_));
}

}  // namespace quendix
