#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Json.h"

namespace quendix {

// The values every piece of the iPhone/iPad recording shares: kinds, the
// capture device and the raw USB sighting, the launcher's availability and
// target, the errors, the orientation record and the canvas rules.

enum class DeviceKind { iPhone, iPad, unknown };

// "iphone", "ipad", "unknown": the kind in JSON and in logs.
std::string_view rawValue(DeviceKind kind);
// Fails (nothing) for any other text rather than giving `unknown`.
std::optional<DeviceKind> deviceKindFromRawValue(std::string_view raw);
// "iPhone", "iPad", "iPhone or iPad": fixed English words, never translated;
// the service receives them as the device model.
std::string_view displayName(DeviceKind kind);
// The kind named by the first candidate (USB product name, then the capture
// device's name) that mentions an iPad, iPhone or iPod; `unknown` otherwise.
DeviceKind inferDeviceKind(const std::vector<std::string>& names);

enum class DeviceRecordingMethod { usbCable };

// The launcher's chosen iPhone or iPad.
struct DeviceRecordingTarget {
  std::string deviceId;
  std::string name;
  DeviceKind kind = DeviceKind::unknown;
  DeviceRecordingMethod method = DeviceRecordingMethod::usbCable;

  // The method never differs, so it takes no part.
  bool operator==(const DeviceRecordingTarget& o) const {
    return deviceId == o.deviceId && name == o.name && kind == o.kind;
  }
};

// One iPhone or iPad currently offered as a capture device.
struct DeviceCaptureDevice {
  std::string id;
  std::string name;
  DeviceKind kind = DeviceKind::unknown;
  bool operator==(const DeviceCaptureDevice&) const = default;
};

// An Apple mobile device seen on the USB bus, capture device or not.
struct USBMobileDevice {
  static constexpr std::string_view kUnnamedProduct = "iPhone or iPad";
  std::string productName;
  std::optional<std::string> serialNumber;
  bool operator==(const USBMobileDevice&) const = default;
};

// What the launcher's iPhone/iPad source shows.
class DeviceCaptureAvailability {
 public:
  enum class Case { needsUnlockOrTrust, ready, searching, noDevice, cameraAccessDenied };

  static DeviceCaptureAvailability needsUnlockOrTrust(DeviceKind kind);
  static DeviceCaptureAvailability ready(std::vector<DeviceCaptureDevice> devices);
  static DeviceCaptureAvailability searching();
  static DeviceCaptureAvailability noDevice();
  static DeviceCaptureAvailability cameraAccessDenied();

  Case kind() const { return case_; }
  // The kind of `needsUnlockOrTrust`.
  DeviceKind deviceKind() const { return deviceKind_; }
  // The devices of `ready`.
  const std::vector<DeviceCaptureDevice>& devices() const { return devices_; }

  std::string launcherStatusText() const;
  std::optional<std::string> launcherHintText() const;

  bool operator==(const DeviceCaptureAvailability&) const = default;

 private:
  explicit DeviceCaptureAvailability(Case c) : case_(c) {}
  Case case_;
  DeviceKind deviceKind_ = DeviceKind::unknown;
  std::vector<DeviceCaptureDevice> devices_;
};

// The errors of a device recording; the description is the user-facing text
// and the error offers no recovery suggestion.
class DeviceCaptureError : public Error {
 public:
  enum class Kind {
    cannotAddInput,      // detail
    noVideoFrames,       // device kind
    deviceDisconnected,  // device kind
    captureStopped,      // detail
    writerFailed,        // detail
    deviceNotFound,
    cameraAccessDenied,
    computerWentToSleep,
    serverDoesNotSupportDeviceCapture,
    recordingAlreadyInProgress,
  };

  static DeviceCaptureError cannotAddInput(std::string detail);
  static DeviceCaptureError noVideoFrames(DeviceKind kind);
  static DeviceCaptureError deviceDisconnected(DeviceKind kind);
  static DeviceCaptureError captureStopped(std::string detail);
  static DeviceCaptureError writerFailed(std::string detail);
  // A case without a payload.
  explicit DeviceCaptureError(Kind kind);

  Kind kind() const { return kind_; }
  const std::optional<std::string>& detail() const { return detail_; }
  std::optional<DeviceKind> deviceKind() const { return deviceKind_; }

  bool operator==(const DeviceCaptureError& o) const {
    return kind_ == o.kind_ && detail_ == o.detail_ && deviceKind_ == o.deviceKind_;
  }

 private:
  DeviceCaptureError(Kind kind, std::optional<std::string> detail,
                     std::optional<DeviceKind> deviceKind);
  Kind kind_;
  std::optional<std::string> detail_;
  std::optional<DeviceKind> deviceKind_;
};

namespace device_canvas {

enum class Orientation { portrait, landscape };
std::string_view rawValue(Orientation orientation);
std::optional<Orientation> orientationFromRawValue(std::string_view raw);

// A canvas side in pixels: value × scale rounded down, made even towards
// zero, at least 2.
int evenDimension(double value, double scale = 1.0);
// Average H.264 bit rate of the device video, bits per second: 6.5 Mbit/s
// at 1920x1080, scaled by the square root of the pixel ratio and kept
// within 3 and 14 Mbit/s.
std::int64_t videoBitRate(double width, double height);
// Truncates both sides to whole pixels.
std::pair<int, int> wholePixelSize(double width, double height);

}  // namespace device_canvas

// One change of the device picture's size or orientation during a recording.
struct DeviceOrientationChange {
  std::int64_t atMs = 0;  // milliseconds of the recorded timeline, pauses excluded
  int width = 0;
  int height = 0;
  device_canvas::Orientation orientation = device_canvas::Orientation::portrait;
  bool operator==(const DeviceOrientationChange&) const = default;
};

// Exactly the four keys "at_ms", "width", "height", "orientation".
json::Json toJson(const DeviceOrientationChange& change);
// Throws quendix::Error when a key is missing or a value has the wrong type.
DeviceOrientationChange orientationChangeFromJson(const json::Json& object);

// The kind of each iPhone/iPad recording by recording id, for naming its
// upload card. Main thread only; entries live for the whole run.
std::map<std::string, DeviceKind>& deviceKindsByRecordingId();

}  // namespace quendix
