#pragma once

#include <optional>
#include <string>

#include "foundation/Error.h"

namespace quendix {

// The errors of camera capture, shared by the camera session and the camera
// recorder. The description is the user-facing text.
class CameraRecordingError : public Error {
 public:
  enum class Kind { writerFailed, cameraNotFound, cameraDisconnected, recordingNotStarted, fileCreationFailed };

  static CameraRecordingError writerFailed(std::string message);
  explicit CameraRecordingError(Kind kind);

  Kind kind() const { return kind_; }
  // The message of `writerFailed`.
  const std::optional<std::string>& message() const { return message_; }

 private:
  CameraRecordingError(Kind kind, std::optional<std::string> message);
  Kind kind_;
  std::optional<std::string> message_;
};

}  // namespace quendix
