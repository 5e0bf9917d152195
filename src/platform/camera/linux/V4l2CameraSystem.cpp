#include "platform/camera/linux/V4l2CameraSystem.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include "platform/camera/linux/V4l2FrameConverter.h"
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

  void configure(int width, int height, int frameRate) {
    const v4l2_format format = chooseFormat(width, height);
    requestFrameRate(frameRate);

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
      void* start =
          mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
      if (start == MAP_FAILED) throw posixError("mmap", errno);
      buffers_.push_back({start, buffer.length});
    }
    converter_ = std::make_unique<V4l2FrameConverter>(
        format.fmt.pix.pixelformat, static_cast<int>(format.fmt.pix.width),
        static_cast<int>(format.fmt.pix.height), static_cast<int>(format.fmt.pix.bytesperline));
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
      if (xioctl(fd_, VIDIOC_QBUF, &buffer) < 0) {
        if (errno == ENODEV) reportGone();
        return;
      }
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

  // Ends when stopped, or when the camera stops answering: a camera pulled
  // out reports an error on the node and ENODEV to every request, and no
  // other failure of the node gives pictures again either.
  void readLoop() {
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      if (poll(fds, 2, 1000) < 0) {
        if (errno == EINTR) continue;
        reportGone();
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
        reportGone();
        return;
      }
      const auto stamp = takenAt(buffer);
      if (!(buffer.flags & V4L2_BUF_FLAG_ERROR) && buffer.index < buffers_.size()) {
        const std::size_t used =
            std::min<std::size_t>(buffer.bytesused, buffers_[buffer.index].length);
        if (auto picture = converter_->convert(
                static_cast<const std::uint8_t*>(buffers_[buffer.index].start), used)) {
          delivery_.deliver(SampleBuffer::video(std::move(picture), stamp));
        }
      }
      if (xioctl(fd_, VIDIOC_QBUF, &buffer) < 0) {
        reportGone();
        return;
      }
    }
  }

  // When the driver took the picture, on the host clock (CLOCK_MONOTONIC,
  // steady_clock here): the dequeue may come much later on a busy machine.
  // A driver that stamps with another clock, or not at all, leaves the
  // arrival time.
  static MediaTime takenAt(const v4l2_buffer& buffer) {
    const auto arrived = MediaTime::hostNow();
    if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) != V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC ||
        (buffer.timestamp.tv_sec == 0 && buffer.timestamp.tv_usec == 0)) {
      return arrived;
    }
    const auto taken = MediaTime::make(
        static_cast<std::int64_t>(buffer.timestamp.tv_sec) * 1'000'000 + buffer.timestamp.tv_usec,
        1'000'000);
    return taken > arrived ? arrived : taken.convertScale(arrived.timescale());
  }

  // Motion-JPEG at the size asked for first: a USB 2 camera carries
  // uncompressed 720p at a third of the rate. YUYV at that size next, then
  // the driver's nearest size, compressed first.
  v4l2_format chooseFormat(int width, int height) {
    const std::uint32_t preferred[] = {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV};
    std::vector<std::uint32_t> offered;
    v4l2_fmtdesc description{};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (description.index = 0; xioctl(fd_, VIDIOC_ENUM_FMT, &description) == 0;
         ++description.index) {
      offered.push_back(description.pixelformat);
    }
    const auto isOffered = [&](std::uint32_t fourcc) {
      return offered.empty() || std::find(offered.begin(), offered.end(), fourcc) != offered.end();
    };
    v4l2_format format{};
    for (const bool exact : {true, false}) {
      for (std::uint32_t fourcc : preferred) {
        if (!isOffered(fourcc) || (exact && !offersSize(fourcc, width, height))) continue;
        format = {};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = static_cast<std::uint32_t>(width);
        format.fmt.pix.height = static_cast<std::uint32_t>(height);
        format.fmt.pix.pixelformat = fourcc;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        if (xioctl(fd_, VIDIOC_S_FMT, &format) == 0 && format.fmt.pix.pixelformat == fourcc) {
          return format;
        }
      }
    }
    // Whatever the driver keeps, as long as we can convert it.
    format = {};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_G_FMT, &format) < 0 ||
        (format.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV &&
         format.fmt.pix.pixelformat != V4L2_PIX_FMT_MJPEG)) {
      throw MediaError(MediaError::kCaptureDomain, 1,
                       "The camera offers neither YUYV nor Motion-JPEG pictures.");
    }
    return format;
  }

  bool offersSize(std::uint32_t fourcc, int width, int height) {
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    v4l2_frmsizeenum size{};
    size.pixel_format = fourcc;
    for (size.index = 0; xioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        if (size.discrete.width == w && size.discrete.height == h) return true;
        continue;
      }
      const auto& range = size.stepwise;
      const auto within = [](std::uint32_t v, std::uint32_t low, std::uint32_t high,
                             std::uint32_t step) {
        return v >= low && v <= high && (step == 0 || (v - low) % step == 0);
      };
      return within(w, range.min_width, range.max_width, range.step_width) &&
             within(h, range.min_height, range.max_height, range.step_height);
    }
    return false;
  }

  // Without it a driver keeps the interval it had, often its slowest.
  void requestFrameRate(int frameRate) {
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_G_PARM, &parameters) < 0 ||
        !(parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
      return;
    }
    parameters.parm.capture.timeperframe = {1, static_cast<std::uint32_t>(frameRate)};
    xioctl(fd_, VIDIOC_S_PARM, &parameters);  // the driver takes its nearest interval
  }

  const std::string uniqueId_;
  const int fd_;
  const std::shared_ptr<Signal<const std::string&>> disconnected_;
  std::vector<Mapped> buffers_;
  // Reader thread only.
  std::unique_ptr<V4l2FrameConverter> converter_;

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
    stream->configure(width, height, kFrameRate);
    return stream;
  }
  throw MediaError(MediaError::kCaptureDomain, ENODEV, "The camera is not connected.");
}

Subscription V4l2CameraSystem::observeDisconnections(
    std::function<void(const std::string&)> observer) {
  return disconnected_->connect(std::move(observer));
}

}  // namespace quendix
