#pragma once

#include <atomic>

#include "platform/camera_access/CameraAccess.h"

namespace quendix {

// A camera that tests plug in and out.
class FakeCameraAccess final : public CameraAccess {
 public:
  std::atomic<bool> connected{false};
  bool canOpenCamera() override { return connected.load(); }
};

}  // namespace quendix
