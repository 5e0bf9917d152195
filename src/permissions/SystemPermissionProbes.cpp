#include "events/GlobalEventMonitor.h"
#include "foundation/NeverDestroyed.h"
#include "foundation/UserDefaults.h"
#include "permissions/PermissionsManager.h"
#include "platform/audio/linux/PulseAudioConnection.h"
#include "platform/camera_access/CameraAccess.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "platform/windows/WindowServer.h"

namespace quendix {

PermissionsManager::Probes PermissionsManager::systemProbes() {
  static const auto screen = std::make_shared<X11ScreenCaptureProvider>();
  const auto camera = CameraAccess::system();
  PermissionsManager::Probes p;
  p.accessibilityTrusted = [] { return WindowServer::system()->canControlWindows(); };
  p.screenCapturePreflight = [] { return !screen->screenFrames().empty(); };
  p.shareableContent = [] { return screen->shareableContent(false, true); };
  p.microphoneAuthorized = [] { return PulseAudioConnection::connect("Quendix Recorder").ok(); };
  p.cameraAuthorization = [camera] {
    return camera->canOpenCamera() ? PermissionsManager::CameraAuthorization::authorized
                                   : PermissionsManager::CameraAuthorization::notDetermined;
  };
  p.requestCameraAccess = [camera](std::function<void(bool)> answer) {
    answer(camera->canOpenCamera());
  };
  p.cameraHardwareAccess = [camera] { return camera->canOpenCamera(); };
  p.capture = screen;
  p.canCreateEventTap = [] {
    GlobalEventMonitor::shared();
    return GlobalEventMonitor::canCreateEventTap(*InputSystem::system());
  };
  return p;
}

PermissionsManager& PermissionsManager::shared() {
  // Never released: blocks posted by the checks may outlive any owner.
  static NeverDestroyed<PermissionsManager> instance(systemProbes(), UserDefaults::standard());
  return *instance;
}

}  // namespace quendix
