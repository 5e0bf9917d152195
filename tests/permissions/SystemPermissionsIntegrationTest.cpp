#include <gtest/gtest.h>

#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "permissions/PermissionsManager.h"
#include "platform/audio/linux/PulseAudioServer.h"
#include "platform/camera_access/linux/V4l2CameraAccess.h"
#include "platform/input/linux/XInputSystem.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "platform/windows/linux/EwmhWindowServer.h"

namespace quendix {
namespace {

// The probes of this desktop, in the test environment: Xvfb with openbox,
// PulseAudio, no camera unless the machine has one.
TEST(SystemPermissionsIntegrationTest, ProbesWhatTheRecorderNeeds) {
  MainLoop loop;
  auto defaults = UserDefaults::inMemory();
  defaults->set(PermissionsManager::kWarmUpDoneKey, true);
  auto sound = PulseAudioServer::connect("Quendix tests");
  ASSERT_TRUE(sound.ok()) << "no PulseAudio server: run under scripts/with-test-env.sh";
  const auto cameras = std::make_shared<V4l2CameraAccess>();
  PermissionsManager permissions(
      PermissionsManager::systemProbes(std::make_shared<X11ScreenCaptureProvider>(), sound.value,
                                       std::make_shared<XInputSystem>(),
                                       std::make_shared<EwmhWindowServer>(), cameras),
      *defaults);
  ASSERT_TRUE(loop.runUntil([&] { return permissions.hasRequiredPermissions(); }))
      << "accessibility " << permissions.isAccessibilityPermissionGranted.value() << " screen "
      << permissions.isScreenRecordingPermissionGranted.value() << " input "
      << permissions.isInputMonitoringPermissionGranted.value();
  EXPECT_TRUE(loop.runUntil([&] { return permissions.isMicrophonePermissionGranted.value(); }));
  const bool camera = cameras->canOpenCamera();
  EXPECT_TRUE(
      loop.runUntil([&] { return permissions.isCameraPermissionGranted.value() == camera; }));
  EXPECT_EQ(permissions.verifyScreenRecordingAccess(), std::make_pair(true, true));
  // Let the last probes' blocks run before the manager goes.
  loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
}

}  // namespace
}  // namespace quendix
