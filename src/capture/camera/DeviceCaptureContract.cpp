#include "capture/camera/DeviceCaptureContract.h"

#include <cmath>

namespace quendix::device_capture_contract {
namespace {

constexpr const char* kCaptureSource = "device_usb";

void addFormFactor(json::Json& parameters, DeviceKind kind) {
  if (kind == DeviceKind::iPhone) parameters["form_factor"] = "phone";
  if (kind == DeviceKind::iPad) parameters["form_factor"] = "tablet";
}

std::int64_t wholePixels(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int64_t>(std::trunc(value));
}

}  // namespace

json::Json startParameters(DeviceKind kind, bool systemAudioEnabled) {
  json::Json p = json::Json::object();
  p["capture_source"] = kCaptureSource;
  p["device_model"] = displayName(kind);
  p["gesture_capture_enabled"] = false;
  p["camera_enabled"] = false;
  p["system_audio_enabled"] = systemAudioEnabled;
  p["client_capabilities"] = json::Json{{"main_video_multipart", true},
                                        {"ai_inference_video_client", false},
                                        {"companion_events", false},
                                        {"companion_normalized_events_client", false},
                                        {"companion_segments_client", false},
                                        {"server_ai_inference", true},
                                        {"pause_resume", true}};
  addFormFactor(p, kind);
  return p;
}

std::string detailsText(DeviceKind kind, bool isLandscape,
                        const std::vector<DeviceOrientationChange>& orientationChanges,
                        bool deviceAudioPresent, double width, double height) {
  json::Json changes = json::Json::array();
  for (std::size_t i = 0; i < orientationChanges.size() && i < kMaxOrientationChanges; ++i) {
    changes.push_back(toJson(orientationChanges[i]));
  }
  const json::Json details{{"transport", "usb"},
                           {"device_kind", rawValue(kind)},
                           {"video_width", wholePixels(width)},
                           {"video_height", wholePixels(height)},
                           {"initial_orientation", isLandscape ? "landscape" : "portrait"},
                           {"orientation_changes", std::move(changes)},
                           {"device_audio_present", deviceAudioPresent}};
  try {
    return json::dumpCompact(details);
  } catch (const std::exception&) {
    return "{}";
  }
}

json::Json completionParameters(DeviceKind kind, bool isLandscape,
                                const std::vector<DeviceOrientationChange>& orientationChanges,
                                bool deviceAudioPresent, double width, double height) {
  json::Json p = json::Json::object();
  p["capture_source"] = kCaptureSource;
  p["interaction_capture_mode"] = "none";
  p["gesture_capture_enabled"] = false;
  p["device_capture"] =
      detailsText(kind, isLandscape, orientationChanges, deviceAudioPresent, width, height);
  addFormFactor(p, kind);
  return p;
}

}  // namespace quendix::device_capture_contract
