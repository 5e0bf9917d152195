#include <gtest/gtest.h>

#include <atomic>

#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "permissions/PermissionsManager.h"
#include "permissions/ScreenCaptureWarmUpDelegate.h"
#include "platform/media/MediaError.h"
#include "platform/screen_capture/fake/FakeScreenCaptureProvider.h"
#include "support/LogCapture.h"
#include "window_sizing/VirtualTime.h"

namespace quendix {
namespace {

using Camera = PermissionsManager::CameraAuthorization;

// The fake provider, with a script run on each new stream before anyone
// starts it.
class ScriptedCaptureProvider final : public ScreenCaptureProvider {
 public:
  explicit ScriptedCaptureProvider(std::shared_ptr<FakeScreenCaptureProvider> fake)
      : fake_(std::move(fake)) {}
  std::function<void(FakeCaptureStream&)> script;

  ShareableContent shareableContent(bool excluding, bool onScreen) override {
    return fake_->shareableContent(excluding, onScreen);
  }
  std::vector<Rect> screenFrames() override { return fake_->screenFrames(); }
  std::vector<std::shared_ptr<CaptureDisplay>> displays() override { return fake_->displays(); }
  std::optional<Point> pointerLocation() override { return fake_->pointerLocation(); }
  std::shared_ptr<const WindowIcon> windowIcon(std::uint32_t id, int edge) override {
    return fake_->windowIcon(id, edge);
  }
  std::shared_ptr<CaptureStream> makeStream(ContentFilter filter, StreamConfiguration configuration,
                                            std::weak_ptr<CaptureStreamDelegate> delegate) override {
    auto stream = fake_->makeStream(std::move(filter), std::move(configuration), std::move(delegate));
    if (script) script(*std::static_pointer_cast<FakeCaptureStream>(stream));
    return stream;
  }

 private:
  std::shared_ptr<FakeScreenCaptureProvider> fake_;
};

// What the desktop answers, changed by the tests between checks.
struct Desktop {
  std::atomic<bool> accessibility{true};
  std::atomic<bool> display{true};
  // 0 content, 1 empty, 2 the probe fails
  std::atomic<int> content{0};
  std::atomic<bool> microphone{true};
  std::atomic<Camera> camera{Camera::authorized};
  std::atomic<bool> cameraDevice{true};
  std::atomic<bool> eventTap{true};
  std::atomic<int> cameraRequests{0};
  std::shared_ptr<FakeScreenCaptureProvider> capture = std::make_shared<FakeScreenCaptureProvider>();
  std::shared_ptr<ScriptedCaptureProvider> scripted = std::make_shared<ScriptedCaptureProvider>(capture);

  PermissionsManager::Probes probes() {
    PermissionsManager::Probes p;
    p.accessibilityTrusted = [this] { return accessibility.load(); };
    p.screenCapturePreflight = [this] { return display.load(); };
    p.shareableContent = [this] {
      ShareableContent c;
      switch (content.load()) {
        case 0:
          c.windows.push_back(std::make_shared<CaptureWindow>());  // windows, no displays
          break;
        case 2:
          throw MediaError(MediaError::kCaptureDomain, 1, "The display went away");
        default:
          break;
      }
      return c;
    };
    p.microphoneAuthorized = [this] { return microphone.load(); };
    p.cameraAuthorization = [this] { return camera.load(); };
    p.requestCameraAccess = [this](std::function<void(bool)> answer) {
      ++cameraRequests;
      answer(cameraDevice.load());
    };
    p.cameraHardwareAccess = [this] { return cameraDevice.load(); };
    p.canCreateEventTap = [this] { return eventTap.load(); };
    p.capture = scripted;
    return p;
  }
};

class PermissionsManagerTest : public ::testing::Test {
 protected:
  std::unique_ptr<PermissionsManager> make() {
    auto m = std::make_unique<PermissionsManager>(desktop.probes(), *defaults);
    settle();
    return m;
  }
  // Lets the probes' tasks and the main-queue blocks behind them finish.
  void settle() {
    for (int i = 0; i < 5; ++i) {
      loop.runUntil([] { return false; }, std::chrono::milliseconds(40));
    }
  }

  MainLoop loop;
  test::LogCapture log;
  // Warmed up already: the checks' tests only see the warm-up's first line.
  std::unique_ptr<UserDefaults> defaults = [] {
    auto d = UserDefaults::inMemory();
    d->set(PermissionsManager::kWarmUpDoneKey, true);
    return d;
  }();
  Desktop desktop;
  static constexpr const char* kWarmUpSkipped =
      "Screen capture warm-up already completed previously - skipping";
};

TEST_F(PermissionsManagerTest, PublishesEveryProbeAndTheRequiredSet) {
  auto m = make();
  EXPECT_TRUE(m->isAccessibilityPermissionGranted.value());
  EXPECT_TRUE(m->isScreenRecordingPermissionGranted.value());  // windows but no displays
  EXPECT_TRUE(m->isMicrophonePermissionGranted.value());
  EXPECT_TRUE(m->isCameraPermissionGranted.value());
  EXPECT_TRUE(m->isInputMonitoringPermissionGranted.value());
  EXPECT_TRUE(m->hasRequiredPermissions());
  EXPECT_EQ(log.count(kWarmUpSkipped), 1u);  // false -> true once

  desktop.eventTap = false;
  desktop.microphone = false;
  m->recheckAllPermissions();
  settle();
  EXPECT_FALSE(m->hasRequiredPermissions());
  EXPECT_FALSE(m->isMicrophonePermissionGranted.value());
  desktop.eventTap = true;
  m->applicationDidBecomeActive();
  settle();
  EXPECT_TRUE(m->hasRequiredPermissions());
  EXPECT_EQ(log.count(kWarmUpSkipped), 2u);
  EXPECT_TRUE(log.find("Microphone permission not granted - audio recording will be disabled"));
}

TEST_F(PermissionsManagerTest, ScreenRecordingLogsOnlyTransitions) {
  struct Step {
    bool display;
    int content;
    bool flag;
    const char* line;  // expected new line, or null for none
  };
  const char* kNotGranted = "Screen recording permission not granted (preflight check)";
  const char* kVerified = "Screen recording permission verified with valid content";
  const char* kEmpty = "Screen recording permission check returned empty content";
  const char* kFailed = "Screen recording content check failed: The display went away - trusting preflight result";
  desktop.display = false;
  auto m = make();  // first check: preflight false
  EXPECT_EQ(log.count(kNotGranted), 1u);
  const Step steps[] = {
      {false, 0, false, nullptr},   // again: published, not logged
      {true, 2, true, nullptr},     // probe fails after a line was logged: trusted, silent
      {true, 0, true, kVerified},
      {true, 0, true, nullptr},
      {true, 1, false, kEmpty},
      {true, 1, false, nullptr},
      {false, 0, false, nullptr},   // old false and last false
      {true, 0, true, kVerified},
      {false, 0, false, kNotGranted},
  };
  int published = 0;
  auto sub = m->isScreenRecordingPermissionGranted.subscribeToChanges([&](bool) { ++published; });
  for (const auto& s : steps) {
    const auto before = log.lines().size();
    desktop.display = s.display;
    desktop.content = s.content;
    m->refreshScreenRecordingPermission().value();
    settle();
    EXPECT_EQ(m->isScreenRecordingPermissionGranted.value(), s.flag);
    const auto lines = log.lines();
    if (s.line) {
      ASSERT_EQ(lines.size(), before + 1);
      EXPECT_NE(lines.back().find(s.line), std::string::npos) << lines.back();
    } else {
      EXPECT_EQ(lines.size(), before) << lines.back();
    }
  }
  EXPECT_EQ(published, static_cast<int>(std::size(steps)));  // every check publishes
  EXPECT_EQ(log.count(kFailed), 0u);
}

TEST_F(PermissionsManagerTest, AFailedProbeIsLoggedWhileNothingWasLoggedYet) {
  desktop.content = 2;
  auto m = make();
  EXPECT_TRUE(m->isScreenRecordingPermissionGranted.value());
  EXPECT_EQ(m->lastLoggedScreenRecordingStatus(), std::nullopt);
  m->refreshScreenRecordingPermission().value();
  settle();
  EXPECT_EQ(log.count("Screen recording content check failed: The display went away - trusting preflight result"), 2u);
}

TEST_F(PermissionsManagerTest, VerificationAnswersWithoutTouchingTheFlag) {
  auto m = make();
  struct Case {
    bool display;
    int content;
    std::pair<bool, bool> expected;
    const char* line;
  };
  const Case cases[] = {
      {false, 0, {false, false}, "Screen recording permission not granted (preflight check)"},
      {true, 0, {true, true}, nullptr},
      {true, 1, {true, false}, "Screen recording permission granted but no content available. User may need to re-grant permission."},
      {true, 2, {true, false}, "Screen recording verification failed: The display went away"},
  };
  for (const auto& c : cases) {
    desktop.display = c.display;
    desktop.content = c.content;
    EXPECT_EQ(m->verifyScreenRecordingAccess(), c.expected);
    if (c.line) {
      EXPECT_TRUE(log.find(c.line)) << c.line;
    }
  }
  settle();
  EXPECT_TRUE(m->isScreenRecordingPermissionGranted.value());
}

TEST_F(PermissionsManagerTest, AProbeThatHangsLosesToTheTimer) {
  VirtualClock clock;
  ScopedClock scoped(clock);
  std::atomic<bool> done{false};
  std::string error;
  std::thread caller([&] {
    try {
      PermissionsManager::withTimeout<int>(PermissionsManager::kScreenProbeTimeout, [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return 1;
      });
    } catch (const PermissionCheckError& e) {
      error = e.errorDescription() + " " + std::to_string(e.code());
    }
    done = true;
  });
  ASSERT_TRUE(clock.waitForPendingTimers(1));
  clock.advance(PermissionsManager::kScreenProbeTimeout);
  caller.join();
  EXPECT_EQ(error, "Permission check timed out -1");
  EXPECT_EQ(PermissionsManager::withTimeout<int>(std::chrono::hours(1), [] { return 7; }), 7);
}

TEST_F(PermissionsManagerTest, CameraFallsBackToTheDeviceProbe) {
  struct Case {
    Camera status;
    bool device;
    bool flag;
  };
  desktop.cameraDevice = false;  // authorised with no camera: the shortcut does not probe
  auto m = make();
  EXPECT_TRUE(m->isCameraPermissionGranted.value());
  const Case cases[] = {
      {Camera::denied, false, false},
      {Camera::notDetermined, false, false},
      {Camera::denied, true, true},
      {Camera::restricted, true, false},
  };
  for (const auto& c : cases) {
    desktop.camera = c.status;
    desktop.cameraDevice = c.device;
    m->checkCameraPermission();
    settle();
    EXPECT_EQ(m->isCameraPermissionGranted.value(), c.flag);
  }
  // Logged only when the flag changed: true->false, false->true, true->false.
  EXPECT_EQ(log.count("Camera permission updated: status="), 3u);
  EXPECT_TRUE(log.find("Camera permission updated: status=2 hardwareAccess=false"));
  EXPECT_TRUE(log.find("Camera permission updated: status=2 hardwareAccess=true"));
}

TEST_F(PermissionsManagerTest, RequestsAnswerWithTheProbeAndOpenNothing) {
  auto m = make();
  desktop.microphone = false;
  m->requestMicrophonePermission();
  settle();
  EXPECT_TRUE(log.find("No privacy settings pane on this desktop for Privacy_Microphone; nothing opened"));

  desktop.camera = Camera::notDetermined;
  desktop.cameraDevice = true;
  m->requestCameraPermission();
  settle();
  EXPECT_EQ(desktop.cameraRequests.load(), 1);
  EXPECT_TRUE(m->isCameraPermissionGranted.value());
}

TEST_F(PermissionsManagerTest, CameraWaitEndsAtTheGrantOrAfterItsAttempts) {
  auto m = make();
  VirtualClock clock;
  ScopedClock scoped(clock);
  desktop.camera = Camera::denied;
  desktop.cameraDevice = false;
  std::thread never([&] { m->waitForCameraPermissionGrant(); });
  for (int i = 0; i < PermissionsManager::kCameraWaitAttempts; ++i) {
    ASSERT_TRUE(clock.waitForPendingTimers(1));
    clock.advance(PermissionsManager::kCameraWaitInterval);
  }
  never.join();
  EXPECT_EQ(log.count("Timed out waiting for camera permission grant"), 1u);

  std::thread granted([&] { m->waitForCameraPermissionGrant(); });
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(clock.waitForPendingTimers(1));
    clock.advance(PermissionsManager::kCameraWaitInterval);
  }
  ASSERT_TRUE(clock.waitForPendingTimers(1));  // the 20th test failed and re-armed
  desktop.camera = Camera::authorized;         // switched on 10 s later
  clock.advance(PermissionsManager::kCameraWaitInterval);
  granted.join();
  settle();
  EXPECT_TRUE(m->isCameraPermissionGranted.value());
  EXPECT_TRUE(log.find("Camera permission granted by user"));
}

class ScreenCaptureWarmUpTest : public PermissionsManagerTest {
 protected:
  ScreenCaptureWarmUpTest() {
    defaults = UserDefaults::inMemory();
    desktop.display = false;  // no warm-up from the checks themselves
    manager = make();
    desktop.display = true;
    auto display = std::make_shared<CaptureDisplay>();
    display->frame = {0, 0, 1920, 1080};
    ShareableContent content;
    content.displays.push_back(display);
    desktop.capture->setContent(content);
  }

  // Runs the warm-up with time moving on; `script` runs on its stream
  // before the stream is started.
  void warmUp(std::function<void(FakeCaptureStream&)> script = {}) {
    desktop.scripted->script = std::move(script);
    test::withVirtualTime(clock, [&] { manager->performScreenCaptureWarmUp(); });
    settle();
  }

  bool done() const { return defaults->boolForKey(PermissionsManager::kWarmUpDoneKey); }

  VirtualClock clock;
  ScopedClock scopedClock{clock};
  std::unique_ptr<PermissionsManager> manager;
};

TEST_F(ScreenCaptureWarmUpTest, RunsATinyStreamOnceAndRemembersIt) {
  warmUp();
  ASSERT_EQ(desktop.capture->streams().size(), 1u);
  const auto& stream = *desktop.capture->streams().front();
  EXPECT_EQ(stream.configuration().width, 100);
  EXPECT_EQ(stream.configuration().height, 100);
  EXPECT_EQ(stream.configuration().queueDepth, 1);
  EXPECT_FALSE(stream.configuration().showsCursor);
  EXPECT_EQ(stream.startCalls(), 1);
  EXPECT_EQ(stream.stopCalls(), 1);
  EXPECT_TRUE(done());
  EXPECT_EQ(manager->warmUpStream(), nullptr);
  EXPECT_TRUE(log.find("Screen capture warm-up completed - first-use alert has been triggered"));
  EXPECT_TRUE(log.find("Screen capture warm-up marked as complete in UserDefaults"));

  manager->warmUpScreenCapture();
  settle();
  EXPECT_EQ(desktop.capture->streams().size(), 1u);
  EXPECT_EQ(log.count(kWarmUpSkipped), 1u);
}

TEST_F(ScreenCaptureWarmUpTest, FailuresAsTheTableSays) {
  const MediaError broken(MediaError::kCaptureDomain, 3, "The stream broke");
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<void(FakeCaptureStream&)> script;
    bool done;
    const char* line;
  };
  const Case cases[] = {
      {"no display",
       [&] { desktop.capture->setContent({}); },
       {},
       false,
       "Screen capture warm-up: No display found"},
      {"content unreadable",
       [&] { desktop.capture->failContentRequests(broken); },
       {},
       false,
       "Screen capture warm-up failed: The stream broke - first recording may show an alert"},
      {"start refused",
       {},
       [&](FakeCaptureStream& s) { s.failStart(broken); },
       false,
       "Screen capture warm-up failed: The stream broke - first recording may show an alert"},
      {"stop refused: still done",
       {},
       [&](FakeCaptureStream& s) { s.failStop(broken); },
       true,
       "Screen capture warm-up: stopCapture failed: The stream broke"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults->removeObject(PermissionsManager::kWarmUpDoneKey);
    desktop.capture->failContentRequests(std::nullopt);
    auto display = std::make_shared<CaptureDisplay>();
    ShareableContent content;
    content.displays.push_back(display);
    desktop.capture->setContent(content);
    if (c.setUp) c.setUp();
    warmUp(c.script);
    EXPECT_EQ(done(), c.done);
    EXPECT_TRUE(log.find(c.line)) << c.line;
    EXPECT_EQ(manager->warmUpStream(), nullptr);
  }
  EXPECT_EQ(log.count("Screen capture warm-up completed"), 0u);
}

TEST_F(ScreenCaptureWarmUpTest, NothingWithoutScreenRecording) {
  desktop.display = false;
  const auto before = log.lines().size();
  manager->warmUpScreenCapture();
  settle();
  EXPECT_EQ(log.lines().size(), before);
  EXPECT_TRUE(desktop.capture->streams().empty());
}

TEST_F(ScreenCaptureWarmUpTest, AStopWithoutAnErrorCodeIsNotLogged) {
  ScreenCaptureWarmUpDelegate delegate;
  auto made = desktop.capture->makeStream(
      ContentFilter::displayExcludingWindows(std::make_shared<CaptureDisplay>(), {}), {}, {});
  auto& stream = *made;
  const auto before = log.lines().size();
  delegate.streamDidStopWithError(stream, MediaError(MediaError::kCaptureDomain, 0, "Stopped"));
  EXPECT_EQ(log.lines().size(), before);
  delegate.streamDidStopWithError(stream, MediaError(MediaError::kCaptureDomain, 5, "Display lost"));
  EXPECT_TRUE(log.find("Screen capture warm-up stream stopped: Display lost"));
}

}  // namespace
}  // namespace quendix
