#include "capture/camera/DeviceModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quendix {
namespace {

std::string lowercased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A device is reached as a V4L2 camera, so no camera that opens means no
// device either; the error and the launcher's hint say so alike.
constexpr const char* kCameraAccessNeeded =
    "Quendix needs camera access to record your iPhone or iPad.";
constexpr const char* kCameraAccessHint =
    "Quendix reaches a connected iPhone or iPad as a camera, and no camera here opens. Check "
    "that you may use the video devices (/dev/video*).";

// The launcher's texts name the device as the user calls it.
std::string_view spokenName(DeviceKind kind) { return displayName(kind); }

std::string describe(DeviceCaptureError::Kind kind, const std::optional<std::string>& detail,
                     std::optional<DeviceKind> deviceKind) {
  using Kind = DeviceCaptureError::Kind;
  const std::string text = detail.value_or("");
  const std::string device(spokenName(deviceKind.value_or(DeviceKind::unknown)));
  switch (kind) {
    case Kind::cannotAddInput:
      return "Quendix couldn\u2019t start recording your iPhone or iPad (" + text +
             "). Disconnect it, connect it again and try once more.";
    case Kind::noVideoFrames:
      return "Quendix isn\u2019t getting a picture from your " + device +
             ". Unlock it, keep the screen on and try again.";
    case Kind::deviceDisconnected:
      return "Your " + device + " was disconnected, so the recording stopped.";
    case Kind::captureStopped:
      return "The recording of your iPhone or iPad stopped (" + text + ").";
    case Kind::writerFailed:
      return "Quendix couldn\u2019t keep saving the video (" + text + ").";
    case Kind::deviceNotFound:
      return "Quendix can\u2019t find your iPhone or iPad. Check that it\u2019s connected and "
             "unlocked.";
    case Kind::cameraAccessDenied:
      return std::string(kCameraAccessNeeded) + " " + kCameraAccessHint;
    case Kind::computerWentToSleep:
      return "Your computer went to sleep, so the recording stopped.";
    case Kind::serverDoesNotSupportDeviceCapture:
      return "Recording an iPhone or iPad isn\u2019t available for your account yet.";
    case Kind::recordingAlreadyInProgress:
      return "Finish the current recording before starting a new one.";
  }
  return {};
}

}  // namespace

std::string_view rawValue(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::iPhone: return "iphone";
    case DeviceKind::iPad: return "ipad";
    case DeviceKind::unknown: return "unknown";
  }
  return "unknown";
}

std::optional<DeviceKind> deviceKindFromRawValue(std::string_view raw) {
  if (raw == "iphone") return DeviceKind::iPhone;
  if (raw == "ipad") return DeviceKind::iPad;
  if (raw == "unknown") return DeviceKind::unknown;
  return std::nullopt;
}

std::string_view displayName(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::iPhone: return "iPhone";
    case DeviceKind::iPad: return "iPad";
    case DeviceKind::unknown: return "iPhone or iPad";
  }
  return "iPhone or iPad";
}

DeviceKind inferDeviceKind(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    const std::string lower = lowercased(name);
    if (lower.find("ipad") != std::string::npos) return DeviceKind::iPad;
    if (lower.find("iphone") != std::string::npos) return DeviceKind::iPhone;
    if (lower.find("ipod") != std::string::npos) return DeviceKind::iPhone;
  }
  return DeviceKind::unknown;
}

DeviceCaptureAvailability DeviceCaptureAvailability::needsUnlockOrTrust(DeviceKind kind) {
  DeviceCaptureAvailability a(Case::needsUnlockOrTrust);
  a.deviceKind_ = kind;
  return a;
}

DeviceCaptureAvailability DeviceCaptureAvailability::ready(std::vector<DeviceCaptureDevice> devices) {
  DeviceCaptureAvailability a(Case::ready);
  a.devices_ = std::move(devices);
  return a;
}

DeviceCaptureAvailability DeviceCaptureAvailability::searching() {
  return DeviceCaptureAvailability(Case::searching);
}
DeviceCaptureAvailability DeviceCaptureAvailability::noDevice() {
  return DeviceCaptureAvailability(Case::noDevice);
}
DeviceCaptureAvailability DeviceCaptureAvailability::cameraAccessDenied() {
  return DeviceCaptureAvailability(Case::cameraAccessDenied);
}

std::string DeviceCaptureAvailability::launcherStatusText() const {
  switch (case_) {
    case Case::searching: return "Looking for your iPhone or iPad\u2026";
    case Case::noDevice: return "Connect your iPhone or iPad with a USB cable.";
    case Case::needsUnlockOrTrust:
      return "Unlock your " + std::string(spokenName(deviceKind_)) + " and tap Trust.";
    case Case::ready:
      if (devices_.size() == 1) return devices_.front().name + " is ready to record.";
      return std::to_string(devices_.size()) + " devices are ready to record.";
    case Case::cameraAccessDenied:
      return kCameraAccessNeeded;
  }
  return {};
}

std::optional<std::string> DeviceCaptureAvailability::launcherHintText() const {
  switch (case_) {
    case Case::searching:
    case Case::ready: return std::nullopt;
    case Case::noDevice:
      return "If it\u2019s already connected, try another cable (some only charge) and connect "
             "it straight to your computer, not through a hub.";
    case Case::needsUnlockOrTrust:
      return "If your " + std::string(spokenName(deviceKind_)) +
             " asks whether to trust this computer, tap Trust and enter your passcode. Keep it "
             "unlocked while you record.";
    case Case::cameraAccessDenied:
      return kCameraAccessHint;
  }
  return std::nullopt;
}

DeviceCaptureError::DeviceCaptureError(Kind kind, std::optional<std::string> detail,
                                       std::optional<DeviceKind> deviceKind)
    : Error(describe(kind, detail, deviceKind)),
      kind_(kind),
      detail_(std::move(detail)),
      deviceKind_(deviceKind) {}

DeviceCaptureError::DeviceCaptureError(Kind kind)
    : DeviceCaptureError(kind, std::nullopt, std::nullopt) {}

DeviceCaptureError DeviceCaptureError::cannotAddInput(std::string detail) {
  return {Kind::cannotAddInput, std::move(detail), std::nullopt};
}
DeviceCaptureError DeviceCaptureError::noVideoFrames(DeviceKind kind) {
  return {Kind::noVideoFrames, std::nullopt, kind};
}
DeviceCaptureError DeviceCaptureError::deviceDisconnected(DeviceKind kind) {
  return {Kind::deviceDisconnected, std::nullopt, kind};
}
DeviceCaptureError DeviceCaptureError::captureStopped(std::string detail) {
  return {Kind::captureStopped, std::move(detail), std::nullopt};
}
DeviceCaptureError DeviceCaptureError::writerFailed(std::string detail) {
  return {Kind::writerFailed, std::move(detail), std::nullopt};
}

namespace device_canvas {

std::string_view rawValue(Orientation orientation) {
  return orientation == Orientation::landscape ? "landscape" : "portrait";
}

std::optional<Orientation> orientationFromRawValue(std::string_view raw) {
  if (raw == "portrait") return Orientation::portrait;
  if (raw == "landscape") return Orientation::landscape;
  return std::nullopt;
}

int evenDimension(double value, double scale) {
  const double scaled = std::floor(value * scale);
  if (!(scaled >= 3)) return 2;  // also NaN
  const auto whole = static_cast<std::int64_t>(std::min(scaled, 1e9));
  return static_cast<int>(whole - whole % 2);
}

std::int64_t videoBitRate(double width, double height) {
  constexpr double kReferencePixels = 1920.0 * 1080.0;
  constexpr double kReferenceMegabits = 6.5;
  const double ratio = std::max(2.0, width) * std::max(2.0, height) / kReferencePixels;
  double megabits = std::sqrt(ratio) * kReferenceMegabits;
  megabits = std::clamp(megabits, 3.0, 14.0);
  return static_cast<std::int64_t>(megabits * 1'000'000.0);
}

std::pair<int, int> wholePixelSize(double width, double height) {
  return {static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace device_canvas

json::Json toJson(const DeviceOrientationChange& change) {
  return json::Json{{"at_ms", change.atMs},
                    {"width", change.width},
                    {"height", change.height},
                    {"orientation", device_canvas::rawValue(change.orientation)}};
}

DeviceOrientationChange orientationChangeFromJson(const json::Json& object) {
  try {
    DeviceOrientationChange change;
    change.atMs = object.at("at_ms").get<std::int64_t>();
    change.width = object.at("width").get<int>();
    change.height = object.at("height").get<int>();
    const auto orientation =
        device_canvas::orientationFromRawValue(object.at("orientation").get<std::string>());
    if (!orientation) throw Error("Unknown orientation");
    change.orientation = *orientation;
    return change;
  } catch (const json::Json::exception& e) {
    throw Error(std::string("Invalid orientation change: ") + e.what());
  }
}

std::map<std::string, DeviceKind>& deviceKindsByRecordingId() {
  static std::map<std::string, DeviceKind> table;
  return table;
}

}  // namespace quendix
