#pragma once

#include <filesystem>
#include <memory>

#include "foundation/Signal.h"
#include "platform/camera/CameraCapture.h"

namespace quendix {

// The machine's cameras through V4L2: every /dev/video* node that captures
// video by streaming. A camera's unique id is its bus address (the same node
// keeps it across re-enumeration), or its node path when it reports none.
//
// A stream asks for Motion-JPEG at the requested size where the camera
// offers it, else YUYV at that size, else the driver's nearest size
// (Motion-JPEG first), and for `kFrameRate`; it converts each picture to BGRA
// (V4l2FrameConverter) and reads on a thread of its own. A camera that goes
// away mid-stream (ENODEV, the node reporting an error, or any other
// failure that ends the reading) stops its stream and is reported to the
// disconnection observers.
class V4l2CameraSystem final : public CameraSystem {
 public:
  // The camera track's rate.
  static constexpr int kFrameRate = 30;

  explicit V4l2CameraSystem(std::filesystem::path deviceFolder = "/dev");
  ~V4l2CameraSystem() override;

  std::vector<CameraDeviceInfo> videoDevices() override;
  std::optional<CameraDeviceInfo> defaultVideoDevice() override;
  std::unique_ptr<CameraStream> openStream(const CameraDeviceInfo& device, int width,
                                           int height) override;
  Subscription observeDisconnections(std::function<void(const std::string&)> observer) override;

 private:
  class Stream;
  struct Node {
    CameraDeviceInfo info;
    std::filesystem::path path;
  };
  std::vector<Node> scan() const;

  const std::filesystem::path deviceFolder_;
  std::shared_ptr<Signal<const std::string&>> disconnected_ =
      std::make_shared<Signal<const std::string&>>();
};

}  // namespace quendix
