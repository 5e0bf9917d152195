#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "foundation/Signal.h"
#include "platform/camera/CameraCapture.h"
#include "platform/media/MediaError.h"

namespace quendix {

// Cameras the test lists, opens and feeds by hand:
//
//   auto cameras = std::make_shared<FakeCameraSystem>();
//   cameras->addCamera({"cam-1", "Desk Camera"});
//   ...                                   // the code under test opens it
//   cameras->deliverFrame("cam-1", MediaTime::hostNow());
//   cameras->unplug("cam-1");             // the disconnection observers hear it
//
// Thread-safe. Frames follow the one-in-flight rule of real streams.
class FakeCameraSystem final : public CameraSystem {
 public:
  void addCamera(CameraDeviceInfo camera);
  // The camera leaves the list and the observers are told (on the calling
  // thread); its open streams stop producing.
  void unplug(const std::string& uniqueId);
  // The next opens of this camera throw `error`.
  void failOpen(const std::string& uniqueId, MediaError error);
  void failAutoModes(std::string error);
  // Runs inside every open, before it returns (a test blocks it to make an
  // open slow).
  void setOpenHook(std::function<void()> hook);

  // Hands one 64×36 BGRA frame to every running stream of the camera;
  // returns how many took it.
  int deliverFrame(const std::string& uniqueId, MediaTime hostTime);

  // What happened.
  int opens(const std::string& uniqueId) const;
  // Streams of the camera that are running now.
  int runningStreams(const std::string& uniqueId) const;
  // Streams ever opened and not yet destroyed.
  int liveStreams() const;

  std::vector<CameraDeviceInfo> videoDevices() override;
  std::optional<CameraDeviceInfo> defaultVideoDevice() override;
  std::unique_ptr<CameraStream> openStream(const CameraDeviceInfo& device, int width,
                                           int height) override;
  Subscription observeDisconnections(std::function<void(const std::string&)> observer) override;

 private:
  class Stream;
  mutable std::mutex mutex_;
  std::vector<CameraDeviceInfo> cameras_;
  std::map<std::string, MediaError> openFailures_;
  std::map<std::string, int> opens_;
  std::optional<std::string> autoModesError_;
  std::function<void()> openHook_;
  std::vector<Stream*> streams_;
  Signal<const std::string&> disconnected_;
};

}  // namespace quendix
