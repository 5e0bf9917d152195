#include "platform/camera/linux/V4l2CameraSystem.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include "platform/media/MediaError.h"
#include "platform/media/PixelBuffer.h"

namespace quendix {
namespace {

int xioctl(int fd, unsigned long request, void* arg) {
  int r = 0;
  do {
    r = ioctl(fd, request, arg);
  } while (r < 0 && errno == EINTR);
  return r;
}

MediaError posixError(const std::string& what, int code) {
  return MediaError(MediaError::kPosixDomain, code, what + ": " + std::strerror(code));
}

struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// How many buffers the driver fills ahead of us: enough to ride out a slow
// conversion, few enough that a picture is never more than a few frames old.
constexpr unsigned kBufferCount = 4;

}  // namespace

class V4l2CameraSystem::Stream final : public CameraStream {
 public:
  Stream(std::string uniqueId, int fd, std::shared_ptr<Signal<const std::string&>> disconnected)
      : uniqueId_(std::move(uniqueId)), fd_(fd), disconnected_(std::move(disconnected)) {}

  ~Stream() override {
    stopRunning();
    for (auto& b : buffers_) {
      if (b.start != MAP_FAILED && b.start) munmap(b.start, b.length);
    }
    close(fd_);
  }

  void configure(int width, int height) {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    bool configured = false;
    for (std::uint32_t fourcc : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG}) {
      format = {};
      format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      format.fmt.pix.width = static_cast<std::uint32_t>(width);
      format.fmt.pix.height = static_cast<std::uint32_t>(height);
      format.fmt.pix.pixelformat = fourcc;
      format.fmt.pix.field = V4L2_FIELD_NONE;
      if (xioctl(fd_, VIDIOC_S_FMT, &format) == 0 && format.fmt.pix.pixelformat == fourcc) {
        // YUYV is taken only at the size asked for; smaller YUYV modes are
        // usually the slow ones, where Motion-JPEG keeps the frame rate.
        if (fourcc == V4L2_PIX_FMT_YUYV &&
            (format.fmt.pix.width != static_cast<std::uint32_t>(width) ||
             format.fmt.pix.height != static_cast<std::uint32_t>(height))) {
          continue;
        }
        configured = true;
        break;
      }
    }
    if (!configured) {
      // Whatever the driver keeps, as long as we can convert it.
      format = {};
      format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      if (xioctl(fd_, VIDIOC_G_FMT, &format) < 0 ||
          (format.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV &&
           format.fmt.pix.pixelformat != V4L2_PIX_FMT_MJPEG)) {
        throw MediaError(MediaError::kCaptureDomain, 1,
                         "The camera offers neither YUYV nor Motion-JPEG pictures.");
      }
    }
    width_ = static_cast<int>(format.fmt.pix.width);
    height_ = static_cast<int>(format.fmt.pix.height);
    pixelFormat_ = format.fmt.pix.pixelformat;

    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_REQBUFS, &request) < 0) throw posixError("VIDIOC_REQBUFS", errno);
    for (unsigned i = 0; i < request.count; ++i) {
      v4l2_buffer buffer{};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      buffer.index = i;
      if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) < 0) throw posixError("VIDIOC_QUERYBUF", errno);
      void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                         buffer.m.offset);
      if (start == MAP_FAILED) throw posixError("mmap", errno);
      buffers_.push_back({start, buffer.length});
    }
    if (pixelFormat_ == V4L2_PIX_FMT_MJPEG) {
      const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
      decoder_.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
      if (!decoder_ || avcodec_open2(decoder_.get(), codec, nullptr) < 0) {
        throw MediaError(MediaError::kCaptureDomain, 2, "The Motion-JPEG decoder is missing.");
      }
      decoded_.reset(av_frame_alloc());
      packet_.reset(av_packet_alloc());
    }
  }

  void setFrameHandler(FrameHandler handler, std::shared_ptr<DispatchQueue> queue) override {
    delivery_.setHandler(std::move(handler), std::move(queue));
  }

  void startRunning() override {
    std::lock_guard lock(mutex_);
    if (reader_.joinable()) return;
    for (unsigned i = 0; i < buffers_.size(); ++i) {
      v4l2_buffer buffer{};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      buffer.index = i;
      if (xioctl(fd_, VIDIOC_QBUF, &buffer) < 0) return;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_STREAMON, &type) < 0) {
      if (errno == ENODEV) reportGone();
      return;
    }
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    running_ = true;
    reader_ = std::thread([this] { readLoop(); });
  }

  void stopRunning() override {
    std::thread reader;
    {
      std::lock_guard lock(mutex_);
      reader = std::move(reader_);
      running_ = false;
      if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
      }
    }
    if (reader.joinable() && reader.get_id() != std::this_thread::get_id()) reader.join();
    if (reader.joinable()) reader.detach();
    std::lock_guard lock(mutex_);
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(fd_, VIDIOC_STREAMOFF, &type);
    if (wakeFd_ >= 0) {
      close(wakeFd_);
      wakeFd_ = -1;
    }
  }

  bool isRunning() const override { return running_; }

  std::optional<std::string> applyContinuousAutoModes() override {
    auto set = [&](std::uint32_t id, std::int32_t value) -> std::optional<std::string> {
      v4l2_queryctrl query{};
      query.id = id;
      if (xioctl(fd_, VIDIOC_QUERYCTRL, &query) < 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED)) {
        return std::nullopt;  // not supported: nothing to set
      }
      v4l2_control control{};
      control.id = id;
      control.value = value;
      if (xioctl(fd_, VIDIOC_S_CTRL, &control) < 0) return std::string(std::strerror(errno));
      return std::nullopt;
    };
    if (auto e = set(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY)) return e;
    return set(V4L2_CID_AUTO_WHITE_BALANCE, 1);
  }

 private:
  struct Mapped {
    void* start = nullptr;
    std::size_t length = 0;
  };

  void reportGone() {
    running_ = false;
    disconnected_->emit(uniqueId_);
  }

  void readLoop() {
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      if (poll(fds, 2, 1000) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        reportGone();
        return;
      }
      if (!(fds[0].revents & POLLIN)) continue;
      v4l2_buffer buffer{};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      if (xioctl(fd_, VIDIOC_DQBUF, &buffer) < 0) {
        if (errno == EAGAIN) continue;
        if (errno == ENODEV) {
          reportGone();
          return;
        }
        continue;
      }
      const auto stamp = MediaTime::hostNow();
      if (!(buffer.flags & V4L2_BUF_FLAG_ERROR) && buffer.index < buffers_.size()) {
        if (auto picture = convert(static_cast<const std::uint8_t*>(buffers_[buffer.index].start),
                                   buffer.bytesused)) {
          delivery_.deliver(SampleBuffer::video(std::move(picture), stamp));
        }
      }
      if (xioctl(fd_, VIDIOC_QBUF, &buffer) < 0 && errno == ENODEV) {
        reportGone();
        return;
      }
    }
  }

  std::shared_ptr<const PixelBuffer> convert(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* planes[4] = {data, nullptr, nullptr, nullptr};
    int strides[4] = {width_ * 2, 0, 0, 0};
    AVPixelFormat source = AV_PIX_FMT_YUYV422;
    int width = width_;
    int height = height_;
    if (pixelFormat_ == V4L2_PIX_FMT_MJPEG) {
      packet_->data = const_cast<std::uint8_t*>(data);
      packet_->size = static_cast<int>(size);
      if (avcodec_send_packet(decoder_.get(), packet_.get()) < 0) return nullptr;
      if (avcodec_receive_frame(decoder_.get(), decoded_.get()) < 0) return nullptr;
      for (int i = 0; i < 4; ++i) {
        planes[i] = decoded_->data[i];
        strides[i] = decoded_->linesize[i];
      }
      source = static_cast<AVPixelFormat>(decoded_->format);
      width = decoded_->width;
      height = decoded_->height;
    } else if (size < static_cast<std::size_t>(width_) * height_ * 2) {
      return nullptr;  // a short read: the picture is incomplete
    }
    scaler_.reset(sws_getCachedContext(scaler_.release(), width, height, source, width, height,
                                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    std::shared_ptr<PixelBuffer> out = PixelBuffer::make(PixelFormat::bgra, width, height);
    if (!scaler_ || !out) return nullptr;
    std::uint8_t* dst[4] = {out->plane(0), nullptr, nullptr, nullptr};
    int dstStride[4] = {out->stride(0), 0, 0, 0};
    sws_scale(scaler_.get(), planes, strides, 0, height, dst, dstStride);
    return out;
  }

  const std::string uniqueId_;
  const int fd_;
  const std::shared_ptr<Signal<const std::string&>> disconnected_;
  std::vector<Mapped> buffers_;
  int width_ = 0;
  int height_ = 0;
  std::uint32_t pixelFormat_ = 0;
  // Reader thread only.
  std::unique_ptr<AVCodecContext, CodecContextDeleter> decoder_;
  std::unique_ptr<AVFrame, FrameDeleter> decoded_;
  std::unique_ptr<AVPacket, PacketDeleter> packet_;
  std::unique_ptr<SwsContext, SwsDeleter> scaler_;

  std::mutex mutex_;
  std::thread reader_;  // guarded by mutex_
  int wakeFd_ = -1;     // guarded by mutex_
  std::atomic<bool> running_{false};
  CameraFrameDelivery delivery_;
};

V4l2CameraSystem::V4l2CameraSystem(std::filesystem::path deviceFolder)
    : deviceFolder_(std::move(deviceFolder)) {}

V4l2CameraSystem::~V4l2CameraSystem() = default;

std::vector<V4l2CameraSystem::Node> V4l2CameraSystem::scan() const {
  std::vector<std::pair<int, std::filesystem::path>> paths;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(deviceFolder_, ec)) {
    const auto name = entry.path().filename().string();
    if (name.rfind("video", 0) != 0) continue;
    try {
      paths.emplace_back(std::stoi(name.substr(5)), entry.path());
    } catch (const std::exception&) {
    }
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Node> nodes;
  std::map<std::string, int> seen;
  for (const auto& [number, path] : paths) {
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    v4l2_capability cap{};
    const bool ok = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    close(fd);
    if (!ok) continue;
    const std::uint32_t caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) continue;
    std::string busInfo(reinterpret_cast<const char*>(cap.bus_info),
                        strnlen(reinterpret_cast<const char*>(cap.bus_info), sizeof cap.bus_info));
    std::string card(reinterpret_cast<const char*>(cap.card),
                     strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
    std::string id = busInfo.empty() || seen.count(busInfo) ? path.string() : busInfo;
    seen[busInfo]++;
    nodes.push_back({{id, card.empty() ? path.filename().string() : card}, path});
  }
  return nodes;
}

std::vector<CameraDeviceInfo> V4l2CameraSystem::videoDevices() {
  std::vector<CameraDeviceInfo> out;
  for (auto& node : scan()) out.push_back(std::move(node.info));
  return out;
}

std::optional<CameraDeviceInfo> V4l2CameraSystem::defaultVideoDevice() {
  auto devices = videoDevices();
  if (devices.empty()) return std::nullopt;
  return devices.front();
}

std::unique_ptr<CameraStream> V4l2CameraSystem::openStream(const CameraDeviceInfo& device,
                                                           int width, int height) {
  for (const auto& node : scan()) {
    if (node.info.uniqueId != device.uniqueId) continue;
    const int fd = open(node.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw posixError("Could not open " + node.path.string(), errno);
    auto stream = std::make_unique<Stream>(device.uniqueId, fd, disconnected_);
    stream->configure(width, height);
    return stream;
  }
  throw MediaError(MediaError::kCaptureDomain, ENODEV, "The camera is not connected.");
}

Subscription V4l2CameraSystem::observeDisconnections(
    std::function<void(const std::string&)> observer) {
  return disconnected_->connect(std::move(observer));
}

}  // namespace quendix
