#include "platform/camera/fake/FakeCameraSystem.h"

#include <algorithm>

#include "platform/media/MediaError.h"
#include "platform/media/PixelBuffer.h"

namespace quendix {

class FakeCameraSystem::Stream final : public CameraStream {
 public:
  Stream(FakeCameraSystem& system, std::string uniqueId)
      : system_(system), uniqueId_(std::move(uniqueId)) {}
  ~Stream() override {
    std::lock_guard lock(system_.mutex_);
    std::erase(system_.streams_, this);
  }
  void setFrameHandler(FrameHandler handler, std::shared_ptr<DispatchQueue> queue) override {
    delivery_.setHandler(std::move(handler), std::move(queue));
  }
  void startRunning() override { running_ = true; }
  void stopRunning() override { running_ = false; }
  bool isRunning() const override { return running_; }
  std::optional<std::string> applyContinuousAutoModes() override {
    std::lock_guard lock(system_.mutex_);
    return system_.autoModesError_;
  }

  const std::string& uniqueId() const { return uniqueId_; }
  bool deliver(const SampleBuffer& frame) { return running_ && delivery_.deliver(frame); }
  void unplugged() { running_ = false; }

 private:
  FakeCameraSystem& system_;
  const std::string uniqueId_;
  std::atomic<bool> running_{false};
  CameraFrameDelivery delivery_;
};

void FakeCameraSystem::addCamera(CameraDeviceInfo camera) {
  std::lock_guard lock(mutex_);
  cameras_.push_back(std::move(camera));
}

void FakeCameraSystem::unplug(const std::string& uniqueId) {
  {
    std::lock_guard lock(mutex_);
    std::erase_if(cameras_, [&](const auto& c) { return c.uniqueId == uniqueId; });
    for (auto* s : streams_) {
      if (s->uniqueId() == uniqueId) s->unplugged();
    }
  }
  disconnected_.emit(uniqueId);
}

void FakeCameraSystem::failOpen(const std::string& uniqueId, MediaError error) {
  std::lock_guard lock(mutex_);
  openFailures_.insert_or_assign(uniqueId, std::move(error));
}

void FakeCameraSystem::failAutoModes(std::string error) {
  std::lock_guard lock(mutex_);
  autoModesError_ = std::move(error);
}

void FakeCameraSystem::setOpenHook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  openHook_ = std::move(hook);
}

int FakeCameraSystem::deliverFrame(const std::string& uniqueId, MediaTime hostTime) {
  std::shared_ptr<PixelBuffer> picture = PixelBuffer::make(PixelFormat::bgra, 64, 36);
  const auto frame = SampleBuffer::video(picture, hostTime, MediaTime::make(1, 30));
  std::lock_guard lock(mutex_);
  int taken = 0;
  for (auto* s : streams_) {
    if (s->uniqueId() == uniqueId && s->deliver(frame)) ++taken;
  }
  return taken;
}

int FakeCameraSystem::opens(const std::string& uniqueId) const {
  std::lock_guard lock(mutex_);
  auto it = opens_.find(uniqueId);
  return it == opens_.end() ? 0 : it->second;
}

int FakeCameraSystem::runningStreams(const std::string& uniqueId) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(streams_.begin(), streams_.end(), [&](auto* s) {
    return s->uniqueId() == uniqueId && s->isRunning();
  }));
}

int FakeCameraSystem::liveStreams() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(streams_.size());
}

std::vector<CameraDeviceInfo> FakeCameraSystem::videoDevices() {
  std::lock_guard lock(mutex_);
  return cameras_;
}

std::optional<CameraDeviceInfo> FakeCameraSystem::defaultVideoDevice() {
  std::lock_guard lock(mutex_);
  if (cameras_.empty()) return std::nullopt;
  return cameras_.front();
}

std::unique_ptr<CameraStream> FakeCameraSystem::openStream(const CameraDeviceInfo& device, int,
                                                           int) {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    hook = openHook_;
  }
  if (hook) hook();
  std::lock_guard lock(mutex_);
  ++opens_[device.uniqueId];
  if (auto it = openFailures_.find(device.uniqueId); it != openFailures_.end()) throw it->second;
  auto stream = std::make_unique<Stream>(*this, device.uniqueId);
  streams_.push_back(stream.get());
  return stream;
}

Subscription FakeCameraSystem::observeDisconnections(
    std::function<void(const std::string&)> observer) {
  return disconnected_.connect(std::move(observer));
}

}  // namespace quendix
