#include "platform/camera/synthetic/SyntheticCameraSystem.h"

#include <algorithm>
#include <cstring>

#include "platform/media/MediaError.h"
#include "platform/media/PixelBuffer.h"

namespace quendix {

struct SyntheticCameraSystem::Shared {
  std::atomic<bool> plugged{true};
  Signal<const std::string&> disconnected;
};

class SyntheticCameraSystem::Stream final : public CameraStream,
                                            public std::enable_shared_from_this<Stream> {
 public:
  Stream(std::shared_ptr<Shared> shared, int width, int height)
      : shared_(std::move(shared)), width_(width), height_(height) {}

  void setFrameHandler(FrameHandler handler, std::shared_ptr<DispatchQueue> queue) override {
    delivery_.setHandler(std::move(handler), std::move(queue));
  }
  void startRunning() override {
    std::lock_guard lock(mutex_);
    if (running_ || !shared_->plugged) return;
    running_ = true;
    scheduleNext(++generation_);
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
  std::optional<std::string> applyContinuousAutoModes() override { return std::nullopt; }

 private:
  void scheduleNext(std::uint64_t generation) {
    std::weak_ptr<Stream> weak = weak_from_this();
    queue_->asyncAfter(std::chrono::nanoseconds(1'000'000'000 / kFramesPerSecond),
                       [weak, generation] {
                         if (auto self = weak.lock()) self->tick(generation);
                       });
  }

  void tick(std::uint64_t generation) {
    {
      std::lock_guard lock(mutex_);
      if (!running_ || generation != generation_) return;
      if (!shared_->plugged) {
        running_ = false;
        return;
      }
      scheduleNext(generation);
    }
    std::shared_ptr<PixelBuffer> picture = PixelBuffer::make(PixelFormat::bgra, width_, height_);
    if (!picture) return;
    const int bar = static_cast<int>(frameIndex_++ * 8 % static_cast<std::uint64_t>(width_));
    for (int y = 0; y < height_; ++y) {
      std::uint8_t* row = picture->plane(0) + static_cast<std::ptrdiff_t>(y) * picture->stride(0);
      for (int x = 0; x < width_; ++x) {
        const bool inBar = x >= bar && x < bar + 32;
        row[4 * x + 0] = inBar ? 255 : static_cast<std::uint8_t>(x * 255 / width_);
        row[4 * x + 1] = inBar ? 255 : static_cast<std::uint8_t>(y * 255 / height_);
        row[4 * x + 2] = inBar ? 255 : 96;
        row[4 * x + 3] = 255;
      }
    }
    delivery_.deliver(SampleBuffer::video(picture, MediaTime::hostNow(),
                                          MediaTime::make(1, kFramesPerSecond)));
  }

  const std::shared_ptr<Shared> shared_;
  const int width_;
  const int height_;
  std::shared_ptr<DispatchQueue> queue_ = std::make_shared<DispatchQueue>("com.quendix.syntheticCamera");
  mutable std::mutex mutex_;
  bool running_ = false;            // guarded by mutex_
  std::uint64_t generation_ = 0;    // guarded by mutex_; ends a stopped run's ticks
  std::uint64_t frameIndex_ = 0;    // on queue_
  CameraFrameDelivery delivery_;
};

SyntheticCameraSystem::SyntheticCameraSystem() : shared_(std::make_shared<Shared>()) {}
SyntheticCameraSystem::~SyntheticCameraSystem() = default;

void SyntheticCameraSystem::unplug() {
  if (!shared_->plugged.exchange(false)) return;
  shared_->disconnected.emit(kUniqueId);
}

std::vector<CameraDeviceInfo> SyntheticCameraSystem::videoDevices() {
  if (!shared_->plugged) return {};
  return {{kUniqueId, "Synthetic Camera"}};
}

std::optional<CameraDeviceInfo> SyntheticCameraSystem::defaultVideoDevice() {
  auto devices = videoDevices();
  if (devices.empty()) return std::nullopt;
  return devices.front();
}

std::unique_ptr<CameraStream> SyntheticCameraSystem::openStream(const CameraDeviceInfo& device,
                                                                int width, int height) {
  if (device.uniqueId != kUniqueId || !shared_->plugged) {
    throw MediaError(MediaError::kCaptureDomain, 19, "The camera is not connected.");
  }
  // A shared_ptr owns the stream so that its timer blocks can hold it weakly;
  // the caller's unique_ptr owns a thin handle to it.
  class Handle final : public CameraStream {
   public:
    explicit Handle(std::shared_ptr<Stream> s) : s_(std::move(s)) {}
    ~Handle() override { s_->stopRunning(); }
    void setFrameHandler(FrameHandler h, std::shared_ptr<DispatchQueue> q) override {
      s_->setFrameHandler(std::move(h), std::move(q));
    }
    void startRunning() override { s_->startRunning(); }
    void stopRunning() override { s_->stopRunning(); }
    bool isRunning() const override { return s_->isRunning(); }
    std::optional<std::string> applyContinuousAutoModes() override {
      return s_->applyContinuousAutoModes();
    }

   private:
    std::shared_ptr<Stream> s_;
  };
  return std::make_unique<Handle>(
      std::make_shared<Stream>(shared_, std::max(2, width & ~1), std::max(2, height & ~1)));
}

Subscription SyntheticCameraSystem::observeDisconnections(
    std::function<void(const std::string&)> observer) {
  return shared_->disconnected.connect(std::move(observer));
}

}  // namespace quendix
