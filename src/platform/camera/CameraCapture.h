#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "foundation/Subscription.h"
#include "platform/media/SampleBuffer.h"

namespace quendix {

struct CameraDeviceInfo {
  std::string uniqueId;  // stable while the camera stays plugged in
  std::string localizedName;
  bool operator==(const CameraDeviceInfo&) const = default;
};

// One opened camera. Frames are BGRA pictures stamped with the host time of
// their capture.
//
// Delivery: each frame is handed to the frame handler on the handler's
// queue. A frame that arrives while the previous one still waits on that
// queue is dropped, so a slow receiver never builds a backlog.
//
// Threads: every member may be called from any thread; `stopRunning`
// returns once the camera has stopped producing (a frame already queued
// may still be delivered).
class CameraStream {
 public:
  using FrameHandler = std::function<void(const SampleBuffer&)>;

  virtual ~CameraStream() = default;
  // A null handler (or queue) delivers nothing.
  virtual void setFrameHandler(FrameHandler handler, std::shared_ptr<DispatchQueue> queue) = 0;
  virtual void startRunning() = 0;
  virtual void stopRunning() = 0;
  virtual bool isRunning() const = 0;
  // Continuous automatic exposure and white balance where the camera has
  // them; the error text when the camera refused to be configured.
  virtual std::optional<std::string> applyContinuousAutoModes() = 0;
};

// The cameras of the machine.
class CameraSystem {
 public:
  virtual ~CameraSystem() = default;
  virtual std::vector<CameraDeviceInfo> videoDevices() = 0;
  virtual std::optional<CameraDeviceInfo> defaultVideoDevice() = 0;
  // Opens the camera for pictures of about width × height. Throws
  // MediaError when it cannot be opened.
  virtual std::unique_ptr<CameraStream> openStream(const CameraDeviceInfo& device, int width,
                                                   int height) = 0;
  // Called with the unique id of a camera that went away, on a thread of the
  // system's own.
  [[nodiscard]] virtual Subscription observeDisconnections(
      std::function<void(const std::string& uniqueId)> observer) = 0;
};

// The one-in-flight delivery the streams share.
class CameraFrameDelivery {
 public:
  void setHandler(CameraStream::FrameHandler handler, std::shared_ptr<DispatchQueue> queue);
  // Queues the frame unless one still waits; returns whether it was queued.
  bool deliver(const SampleBuffer& frame);

 private:
  struct Target {
    CameraStream::FrameHandler handler;
    std::shared_ptr<DispatchQueue> queue;
  };
  std::mutex mutex_;
  std::shared_ptr<Target> target_;
  std::shared_ptr<std::atomic<bool>> inFlight_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace quendix
