// The desktop's probes read the machine the program hands them: its screen
// capture, its one sound-server connection, its input system, window server
// and cameras, never connections of their own.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "permissions/PermissionsManager.h"
#include "platform/audio/fake/FakeSoundServer.h"
#include "platform/camera_access/fake/FakeCameraAccess.h"
#include "platform/input/fake/FakeInputSystem.h"
#include "platform/screen_capture/fake/FakeScreenCaptureProvider.h"
#include "platform/windows/fake/FakeWindowServer.h"

namespace quendix {
namespace {

// The machine the probes are handed; no sound server unless a test gives one.
class SystemProbesTest : public ::testing::Test {
 protected:
  const std::shared_ptr<FakeScreenCaptureProvider> capture =
      std::make_shared<FakeScreenCaptureProvider>();
  const std::shared_ptr<FakeInputSystem> input = std::make_shared<FakeInputSystem>();
  const std::shared_ptr<FakeWindowServer> windows = std::make_shared<FakeWindowServer>();
  const std::shared_ptr<FakeCameraAccess> camera = std::make_shared<FakeCameraAccess>();
};

TEST_F(SystemProbesTest, TheScreenProbesReadTheGivenCapture) {
  const auto probes = PermissionsManager::systemProbes(capture, nullptr, input, windows, camera);
  EXPECT_EQ(probes.capture, capture) << "the warm-up streams come from the given capture";

  EXPECT_FALSE(probes.screenCapturePreflight());
  capture->setScreenFrames({Rect{0, 0, 1280, 800}});
  EXPECT_TRUE(probes.screenCapturePreflight());

  probes.shareableContent();
  EXPECT_EQ(capture->contentRequests(), 1);
  EXPECT_EQ(capture->lastContentRequest(), std::make_pair(false, true));
}

TEST_F(SystemProbesTest, TheMicrophoneIsThereWhileTheProgramsSoundServerAnswers) {
  EXPECT_FALSE(PermissionsManager::systemProbes(capture, nullptr, input, windows, camera)
                   .microphoneAuthorized())
      << "no sound server";

  const auto sound = std::make_shared<FakeSoundServer>();
  const auto probes = PermissionsManager::systemProbes(capture, sound, input, windows, camera);
  EXPECT_TRUE(probes.microphoneAuthorized());
  EXPECT_GE(sound->hardwareTaken(), 1);
  // The connection lost: the server no longer lists its devices.
  sound->devices.fail(FakeAudioHardware::Call::devices, audio_status::kUnavailable);
  EXPECT_FALSE(probes.microphoneAuthorized());
}

TEST_F(SystemProbesTest, WindowControlIsWhetherTheGivenWindowServerMovesWindows) {
  const auto probes = PermissionsManager::systemProbes(capture, nullptr, input, windows, camera);
  EXPECT_TRUE(probes.accessibilityTrusted());
  windows->setCanControlWindows(false);
  EXPECT_FALSE(probes.accessibilityTrusted());

  EXPECT_THROW(PermissionsManager::systemProbes(capture, nullptr, input, nullptr, camera),
               std::invalid_argument)
      << "no window server of the probes' own";
}

TEST_F(SystemProbesTest, TheCameraIsThereWhileTheGivenCamerasOpen) {
  const auto probes = PermissionsManager::systemProbes(capture, nullptr, input, windows, camera);
  EXPECT_FALSE(probes.cameraHardwareAccess());
  EXPECT_EQ(probes.cameraAuthorization(), PermissionsManager::CameraAuthorization::notDetermined);
  camera->connected = true;
  EXPECT_TRUE(probes.cameraHardwareAccess());
  EXPECT_EQ(probes.cameraAuthorization(), PermissionsManager::CameraAuthorization::authorized);

  EXPECT_THROW(PermissionsManager::systemProbes(capture, nullptr, input, windows, nullptr),
               std::invalid_argument)
      << "no cameras of the probes' own";
}

TEST_F(SystemProbesTest, InputMonitoringIsWhetherTheGivenInputSystemMakesATap) {
  const auto probes = PermissionsManager::systemProbes(capture, nullptr, input, windows, camera);
  EXPECT_TRUE(probes.canCreateEventTap());
  input->setTapsAvailable(false);
  EXPECT_FALSE(probes.canCreateEventTap());

  EXPECT_THROW(PermissionsManager::systemProbes(capture, nullptr, nullptr, windows, camera),
               std::invalid_argument)
      << "no input system of the probes' own";
}

}  // namespace
}  // namespace quendix
