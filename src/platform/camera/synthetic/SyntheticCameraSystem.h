#pragma once

#include <memory>

#include "foundation/Signal.h"
#include "platform/camera/CameraCapture.h"

namespace quendix {

// A camera of our own for machines without one (CI, demonstrations): one
// device that draws a moving bar at 30 frames per second, timed on
// `Clock::current()` so that tests on a virtual clock decide when frames
// come. `unplug` makes it go away as a real camera would.
class SyntheticCameraSystem final : public CameraSystem {
 public:
  static constexpr const char* kUniqueId = "synthetic-camera";
  static constexpr int kFramesPerSecond = 30;

  SyntheticCameraSystem();
  ~SyntheticCameraSystem() override;

  void unplug();

  std::vector<CameraDeviceInfo> videoDevices() override;
  std::optional<CameraDeviceInfo> defaultVideoDevice() override;
  std::unique_ptr<CameraStream> openStream(const CameraDeviceInfo& device, int width,
                                           int height) override;
  Subscription observeDisconnections(std::function<void(const std::string&)> observer) override;

 private:
  class Stream;
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quendix
