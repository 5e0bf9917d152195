#pragma once

#include <filesystem>
#include <optional>

#include "platform/camera/ExternalCaptureDevices.h"

namespace quendix {

// This platform cannot make a connected phone or tablet a capture device.
// The stand-in offers nothing, unless a local video is named for
// demonstrations; then it offers one device that stands for it (the device
// capture source replays that file).
class StandInCaptureDevices final : public ExternalCaptureDevices {
 public:
  static constexpr const char* kDemoUniqueId = "stand-in-replay";

  explicit StandInCaptureDevices(std::optional<std::filesystem::path> replayVideo = std::nullopt);

  int allowScreenCaptureDevices() override;
  std::vector<ExternalCaptureDeviceInfo> devices() override;
  Subscription observe(std::function<void(const Change&)> observer) override;

 private:
  std::optional<std::filesystem::path> replayVideo_;
};

// The desktop has no camera prompt: device nodes the user may open are
// simply open to the program.
class OpenCameraAuthorization final : public CameraAuthorization {
 public:
  Status status() override { return Status::authorized; }
  void requestAccess(std::function<void(bool)> completion) override { completion(true); }
};

}  // namespace quendix
