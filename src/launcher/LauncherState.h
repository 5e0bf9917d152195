#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/camera/DeviceModel.h"
#include "launcher/LauncherModel.h"
#include "launcher/LauncherPorts.h"

namespace quendix::launcher {

// "'" becomes "’", then "..." becomes "…": for service messages, start
// errors and device names before they are shown.
std::string cleanedText(std::string_view text);

// A byte count as the disk banner writes it ("3 GB", "999 MB"): decimal
// units, whole numbers under a gigabyte, up to two fraction digits above.
std::string byteCountText(std::int64_t bytes);

// Free space below this blocks recording; below kDiskWarnBytes it warns.
inline constexpr std::int64_t kDiskBlockBytes = 1'000'000'000;
inline constexpr std::int64_t kDiskWarnBytes = 5'000'000'000;

struct GateInputs {
  bool appSignedIn = true;
  bool authSignedIn = true;
  bool hasAgreedToRecording = true;
  std::optional<std::string> email;
  std::map<std::string, SetupStatus> statuses;
};

LauncherGate launcherGate(const GateInputs& inputs);
std::vector<LauncherSetupStep> launcherSetupSteps(const GateInputs& inputs);

struct StateInputs {
  CaptureMode mode = CaptureMode::screen;
  bool screenRecordingGranted = true;
  bool accessibilityTrusted = true;
  bool inputMonitoringGranted = true;
  bool updateRequired = false;
  bool online = true;
  std::optional<std::int64_t> freeBytes;
  // Put from outside, in a stable order; "forbidden" is placed by its rule.
  std::vector<LauncherBannerModel> externalBanners;
  RecordingLifecycle lifecycle = RecordingLifecycle::idle;
  bool startingDeviceRecording = false;
  // The Start caption of the device mode.
  std::optional<std::string> deviceCaption;
  std::vector<UploadStripJob> uploads;
};

struct LauncherStateOutput {
  bool sourcesDisabled = false;
  std::vector<LauncherBannerModel> banners;
  std::optional<std::string> startDisabledReason;
  std::optional<std::string> uploadStrip;

  bool operator==(const LauncherStateOutput&) const = default;
};

// The banners (top to bottom: external, "forbidden", "update", one
// permission, "offline", "disk"), the disabled-Start caption (recording
// running, update, permission or device, offline, low disk, forbidden
// workspace, highest first), the dimmed sources and the upload strip.
LauncherStateOutput launcherState(const StateInputs& inputs);

// The Start caption of the device mode for the discovery's availability.
std::optional<std::string> deviceStartCaption(const DeviceCaptureAvailability& availability,
                                              const std::string& selectedDevice);
// The device card's state for the discovery's availability.
LauncherDeviceStatus deviceStatus(const DeviceCaptureAvailability& availability);

}  // namespace quendix::launcher
