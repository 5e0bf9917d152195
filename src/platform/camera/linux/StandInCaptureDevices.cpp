#include "platform/camera/linux/StandInCaptureDevices.h"

#include <utility>

namespace quendix {

StandInCaptureDevices::StandInCaptureDevices(std::optional<std::filesystem::path> replayVideo)
    : replayVideo_(std::move(replayVideo)) {}

int StandInCaptureDevices::allowScreenCaptureDevices() { return 0; }

std::vector<ExternalCaptureDeviceInfo> StandInCaptureDevices::devices() {
  if (!replayVideo_) return {};
  ExternalCaptureDeviceInfo info;
  info.uniqueId = kDemoUniqueId;
  info.localizedName = "iPhone (" + replayVideo_->filename().string() + ")";
  info.manufacturer = "Apple Inc.";
  info.modelId = "iOS Device";
  info.hasMuxedMedia = true;
  return {info};
}

Subscription StandInCaptureDevices::observe(std::function<void(const Change&)>) {
  return Subscription([] {});
}

}  // namespace quendix
