#include <stdexcept>
#include <utility>

#include "events/GlobalEventMonitor.h"
#include "permissions/PermissionsManager.h"
#include "platform/audio/SoundServer.h"
#include "platform/camera_access/CameraAccess.h"
#include "platform/windows/WindowServer.h"

namespace quendix {

PermissionsManager::Probes PermissionsManager::systemProbes(
    std::shared_ptr<ScreenCaptureProvider> screen, std::shared_ptr<SoundServer> sound,
    std::shared_ptr<InputSystem> input, std::shared_ptr<WindowServer> windows,
    std::shared_ptr<CameraAccess> camera) {
  if (!input) throw std::invalid_argument("the permission probes need the program's input system");
  if (!windows)
    throw std::invalid_argument("the permission probes need the program's window server");
  if (!camera) throw std::invalid_argument("the permission probes need the program's cameras");
  PermissionsManager::Probes p;
  p.accessibilityTrusted = [windows] { return windows->canControlWindows(); };
  p.screenCapturePreflight = [screen] { return !screen->screenFrames().empty(); };
  p.shareableContent = [screen] { return screen->shareableContent(false, true); };
  // What the recordings can record from: the program's own connection.
  p.microphoneAuthorized = [sound] { return sound && sound->hardware().devices().ok(); };
  p.cameraAuthorization = [camera] {
    return camera->canOpenCamera() ? PermissionsManager::CameraAuthorization::authorized
                                   : PermissionsManager::CameraAuthorization::notDetermined;
  };
  p.requestCameraAccess = [camera](std::function<void(bool)> answer) {
    answer(camera->canOpenCamera());
  };
  p.cameraHardwareAccess = [camera] { return camera->canOpenCamera(); };
  p.capture = screen;
  p.canCreateEventTap = [input] { return GlobalEventMonitor::canCreateEventTap(*input); };
  return p;
}

}  // namespace quendix
