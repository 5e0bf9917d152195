#pragma once

#include <string>
#include <vector>

#include "capture/camera/DeviceModel.h"
#include "foundation/Json.h"

namespace quendix {

// What an iPhone/iPad recording tells the service about itself: the extra
// parameters of the start request and of the complete request. Neither
// builder fails.
namespace device_capture_contract {

// Added to the start body; values given here win over the request's own.
json::Json startParameters(DeviceKind kind, bool systemAudioEnabled);

// Added to the complete body. The device details travel as one JSON text
// under "device_capture" (compact, keys sorted at every level), "{}" when
// they cannot be encoded. Only the first 200 orientation changes are kept.
// A width or height that is not finite is sent as 0.
json::Json completionParameters(DeviceKind kind, bool isLandscape,
                                const std::vector<DeviceOrientationChange>& orientationChanges,
                                bool deviceAudioPresent, double width, double height);

// The details text alone.
std::string detailsText(DeviceKind kind, bool isLandscape,
                        const std::vector<DeviceOrientationChange>& orientationChanges,
                        bool deviceAudioPresent, double width, double height);

inline constexpr std::size_t kMaxOrientationChanges = 200;

}  // namespace device_capture_contract
}  // namespace quendix
