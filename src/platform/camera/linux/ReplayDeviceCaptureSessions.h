#pragma once

#include <filesystem>
#include <optional>

#include "platform/camera/DeviceCaptureSession.h"

namespace quendix {

// This platform cannot capture a phone's or tablet's screen. For
// demonstrations the stand-in device (StandInCaptureDevices) replays a local
// video file instead: its pictures, converted to 4:2:0 video range, at the
// file's own pace on `Clock::current()`, from the start again when it ends.
// Opening any other device id, or a file that cannot be decoded, throws
// MediaError.
class ReplayDeviceCaptureSessions final : public DeviceCaptureSessions {
 public:
  // The file named by the environment variable QUENDIX_DEVICE_REPLAY_VIDEO.
  static std::optional<std::filesystem::path> configuredReplayVideo();

  explicit ReplayDeviceCaptureSessions(std::optional<std::filesystem::path> replayVideo);
  std::unique_ptr<DeviceCaptureSession> open(const std::string& deviceId) override;

 private:
  std::optional<std::filesystem::path> replayVideo_;
};

}  // namespace quendix
