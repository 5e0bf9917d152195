#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services/Recording/RecordingAPIManager.h"
#include "capture/camera/DeviceModel.h"
#include "foundation/Subscription.h"

namespace quendix {
class DeviceCaptureDiscovery;
class RecordingServices;
}  // namespace quendix

namespace quendix::app {

class ProgramSession;
class RecordingAssembly;
struct ProgramUploads;

// iPhone and iPad recordings in the program: the program's device discovery
// (the USB bus and the stand-in catalogue, which offers the replay device
// when QUENDIX_DEVICE_REPLAY_VIDEO names a video) and the device recording
// over the program's service, temporary folders and live upload. The
// launcher's device rows and its device start go through it.
//
// Main thread, except where noted; made once, kept until the loop ends.
class ProgramDeviceRecording {
 public:
  struct StartFailure {
    std::string message;
    std::string details;
    bool updateRequired = false;
  };
  enum class Reason { launcher, recording };

  // `session`: the recording's state, the live session, the sleep guards
  // and the manager that finishes a broken recording; `services`: the
  // program's recording services, shared with the screen recordings;
  // `uploads`: the program's temporary folders and live upload service;
  // `api`: what the service calls of a device start reach; `discovery`: the
  // program's one device discovery.
  ProgramDeviceRecording(ProgramSession& session, RecordingServices& services,
                         const ProgramUploads& uploads, RecordingAPIManager::Neighbours api,
                         std::shared_ptr<DeviceCaptureDiscovery> discovery);
  ~ProgramDeviceRecording();
  ProgramDeviceRecording(const ProgramDeviceRecording&) = delete;
  ProgramDeviceRecording& operator=(const ProgramDeviceRecording&) = delete;

  DeviceCaptureAvailability availability() const;
  std::vector<DeviceCaptureDevice> devices() const;
  void beginDiscovery(Reason reason);
  void endDiscovery(Reason reason);
  void refresh();
  // `changed` runs on the main queue whenever the availability or the
  // device list changes.
  std::vector<Subscription> follow(std::function<void()> changed);

  // The microphone the recordings share, once it is made and before the
  // first start: a device recording records the chosen microphone too.
  void connectMicrophone(RecordingAssembly& recordings);
  // The device recording's services left unset.
  std::vector<std::string> portsMissing() const;

  // Asks for camera access off the main thread; `done(granted)` on main.
  void requestCameraAccess(std::function<void(bool)> done);
  // Starts the recording of `deviceId` on a task; `done` runs on main with
  // nothing once it records, or with what failed.
  void start(const std::string& deviceId, std::function<void(std::optional<StartFailure>)> done);

 private:
  struct Parts;
  std::shared_ptr<Parts> parts_;
};

}  // namespace quendix::app
