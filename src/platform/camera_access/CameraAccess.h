#pragma once

#include <memory>

namespace quendix {

// Whether a camera can be used: Linux asks no permission for cameras, so
// access means a video-capture device that opens.
class CameraAccess {
 public:
  virtual ~CameraAccess() = default;

  // Opens (and closes again) the first device that captures video; whether
  // one did. Touches the hardware: call it off the main thread.
  virtual bool canOpenCamera() = 0;
};

}  // namespace quendix
