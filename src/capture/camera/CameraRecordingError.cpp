#include "capture/camera/CameraRecordingError.h"

#include <utility>

namespace quendix {
namespace {

std::string describe(CameraRecordingError::Kind kind, const std::optional<std::string>& message) {
  using Kind = CameraRecordingError::Kind;
  switch (kind) {
    case Kind::writerFailed: return "Camera writer failed: " + message.value_or("");
    case Kind::cameraNotFound: return "The selected camera is not available.";
    case Kind::cameraDisconnected: return "The camera was disconnected during recording.";
    case Kind::recordingNotStarted: return "Camera recording was not started.";
    case Kind::fileCreationFailed: return "Could not create the camera video file.";
  }
  return {};
}

}  // namespace

CameraRecordingError::CameraRecordingError(Kind kind, std::optional<std::string> message)
    : Error(describe(kind, message)), kind_(kind), message_(std::move(message)) {}

CameraRecordingError::CameraRecordingError(Kind kind) : CameraRecordingError(kind, std::nullopt) {}

CameraRecordingError CameraRecordingError::writerFailed(std::string message) {
  return {Kind::writerFailed, std::move(message)};
}

}  // namespace quendix
