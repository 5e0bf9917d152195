#pragma once

#include <filesystem>

#include "platform/camera_access/CameraAccess.h"

namespace quendix {

// Looks for /dev/video* nodes that open for reading and writing and report
// a video-capture capability.
class V4l2CameraAccess final : public CameraAccess {
 public:
  explicit V4l2CameraAccess(std::filesystem::path devices = "/dev");
  bool canOpenCamera() override;

 private:
  std::filesystem::path devices_;
};

}  // namespace quendix
