#include "platform/camera_access/linux/V4l2CameraAccess.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <system_error>

namespace quendix {

V4l2CameraAccess::V4l2CameraAccess(std::filesystem::path devices) : devices_(std::move(devices)) {}

bool V4l2CameraAccess::canOpenCamera() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(devices_, ec)) {
    if (!entry.path().filename().string().starts_with("video")) continue;
    const int fd = ::open(entry.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    v4l2_capability caps{};
    const bool capture = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 &&
                         ((caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps
                                                                     : caps.capabilities) &
                             V4L2_CAP_VIDEO_CAPTURE;
    ::close(fd);
    if (capture) return true;
  }
  return false;
}

}  // namespace quendix
