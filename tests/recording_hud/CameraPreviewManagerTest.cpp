#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeBarScreens.h"
#include "design/panels/fake/FakePanelWindow.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "recording_hud/CameraPreviewManager.h"

namespace quendix::hud {
namespace {

using namespace std::chrono_literals;
using design::FakePanelWindow;

class CameraPreviewManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options->setReduceMotion(true);
    screens.all = FakeBarScreens::twoDisplays();
  }

  std::shared_ptr<CameraPreviewManager> make() {
    CameraPreviewManager::Camera camera;
    camera.acquirePreview = [this] { calls.push_back("acquire"); };
    camera.releasePreview = [this] { calls.push_back("release"); };
    camera.reconfigureForCurrentPreference = [this] { calls.push_back("reconfigure"); };
    camera.stopAllPreviews = [this] { calls.push_back("stopAll"); };
    camera.captureSession = [] { return std::shared_ptr<CameraStream>(); };
    auto windows = [this](const design::DSHUDPanel::WindowSettings& settings) {
      madeSettings.push_back(settings);
      auto window = std::make_shared<FakePanelWindow>(settings.initialFrame);
      made.push_back(window.get());
      return window;
    };
    return CameraPreviewManager::make({*defaults, announcer, screens, windows, options,
                                       std::move(camera), [this] { return cameraOn; },
                                       [this] { return permitted; }, [this] { return lifecycle; },
                                       [this] { return displayId; }, center});
  }

  void advance(Clock::Duration step) {
    clock.advance(step);
    loop.runPending();
  }
  FakePanelWindow& window() { return *made.back(); }
  // Builds a visible bubble at `frame`.
  std::shared_ptr<CameraPreviewManager> bubbleAt(BottomLeftOriginRect frame) {
    auto manager = make();
    manager->show();
    window().setFrame(frame);
    return manager;
  }

  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  design::RecordingAnnouncer announcer;
  FakeBarScreens screens;
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  NotificationCenter center;
  std::vector<FakePanelWindow*> made;
  std::vector<design::DSHUDPanel::WindowSettings> madeSettings;
  std::vector<std::string> calls;
  bool cameraOn = true;
  bool permitted = true;
  RecordingLifecycle lifecycle = RecordingLifecycle::recording;
  std::optional<std::uint32_t> displayId = 1;
};

TEST_F(CameraPreviewManagerTest, HoldsOneLauncherReferenceAtMost) {
  auto manager = make();
  manager->launcherDidOpen();
  manager->launcherDidOpen();
  EXPECT_EQ(calls, (std::vector<std::string>{"acquire", "reconfigure"}));
  manager->launcherDidClose(true);  // hidden to start a screen recording
  EXPECT_TRUE(manager->launcherSession().isActive);
  manager->launcherDidClose(false);
  manager->launcherDidClose(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"acquire", "reconfigure", "release"}));
  EXPECT_FALSE(manager->isLauncherOpen());

  // Without permission nothing is acquired, but the launcher counts as open
  // so that a later preference change retries.
  calls.clear();
  permitted = false;
  manager->launcherDidOpen();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(manager->isLauncherOpen());
  permitted = true;
  center.post(CameraPreviewManager::preferenceChangedNotification);
  loop.runPending();
  EXPECT_EQ(calls, (std::vector<std::string>{"acquire"}));

  // Camera turned off: the reference goes, a visible bubble stays.
  manager->show();
  calls.clear();
  cameraOn = false;
  center.post(CameraPreviewManager::preferenceChangedNotification);
  loop.runPending();
  EXPECT_EQ(calls, (std::vector<std::string>{"release"}));
  EXPECT_TRUE(window().isVisible());

  // hide() releases what is held, stops the camera, and nothing follows.
  cameraOn = true;
  manager->launcherDidOpen();
  calls.clear();
  manager->hide();
  manager->launcherDidClose(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"release", "stopAll"}));
  EXPECT_EQ(manager->panel(), nullptr);
}

TEST_F(CameraPreviewManagerTest, PrewarmedPanelIsTransparentAndHiddenPreferenceOrdersItOut) {
  defaults->set(CameraPreviewManager::hiddenKey, true);
  auto manager = make();
  manager->prewarmPanel();
  ASSERT_EQ(made.size(), 1U);
  EXPECT_EQ(window().alpha(), 0);
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(madeSettings.back().level, 26);
  EXPECT_FALSE(madeSettings.back().allowsKey);
  EXPECT_TRUE(madeSettings.back().excludedFromCapture);

  manager->show();
  EXPECT_FALSE(window().isVisible());

  manager->togglePreview(true);
  EXPECT_EQ(made.size(), 1U);
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(window().alpha(), 1);
  EXPECT_FALSE(defaults->boolForKey(CameraPreviewManager::hiddenKey));

  manager->togglePreview(false);
  EXPECT_FALSE(window().isVisible());
  ASSERT_EQ(announcer.entries().size(), 1U);
  EXPECT_EQ(announcer.entries()[0].text, "Camera preview hidden. The camera keeps recording.");
  EXPECT_EQ(announcer.entries()[0].priority, design::Announcer::Priority::medium);
}

TEST_F(CameraPreviewManagerTest, ToggleWithoutRecordingOrCameraOnlyStoresThePreference) {
  auto manager = make();
  lifecycle = RecordingLifecycle::idle;
  defaults->set(CameraPreviewManager::hiddenKey, true);
  manager->togglePreview(true);
  EXPECT_TRUE(made.empty());
  EXPECT_FALSE(defaults->boolForKey(CameraPreviewManager::hiddenKey));

  cameraOn = false;
  manager->togglePreview(false);
  EXPECT_TRUE(defaults->boolForKey(CameraPreviewManager::hiddenKey));
  EXPECT_TRUE(announcer.entries().empty());
}

TEST_F(CameraPreviewManagerTest, SizeIsReadWhenTheBubbleIsBuiltAndKeptWhileItIsShown) {
  defaults->set(CameraPreviewManager::sizeKey, "x");
  auto manager = make();
  EXPECT_EQ(manager->model().size.value(), CameraBubbleSize::medium);

  // The Recording pane changes the size while no bubble exists.
  defaults->set(CameraPreviewManager::sizeKey, "l");
  manager->show();
  EXPECT_EQ(manager->model().size.value(), CameraBubbleSize::large);
  EXPECT_EQ(window().frame().width, 248);

  // And again while one is on screen: that bubble keeps its size.
  defaults->set(CameraPreviewManager::sizeKey, "s");
  manager->togglePreview(false);
  manager->togglePreview(true);
  EXPECT_EQ(manager->model().size.value(), CameraBubbleSize::large);
  EXPECT_EQ(window().frame().width, 248);

  manager->hide();
  manager->show();
  EXPECT_EQ(manager->model().size.value(), CameraBubbleSize::small);
  EXPECT_EQ(window().frame().width, 128);
}

TEST_F(CameraPreviewManagerTest, ResizeKeepsTheCentreOrIsPushedInside) {
  auto manager = make();
  manager->setSize(CameraBubbleSize::large);  // no panel: nothing, not even stored
  EXPECT_FALSE(defaults->stringForKey(CameraPreviewManager::sizeKey).has_value());

  struct Case {
    BottomLeftOriginRect from;
    CameraBubbleSize to;
    BottomLeftOriginRect expected;
  };
  const Case cases[] = {
      {{600, 400, 128, 128}, CameraBubbleSize::large, {540, 340, 248, 248}},
      {{600, 400, 248, 248}, CameraBubbleSize::small, {660, 460, 128, 128}},
      // Near the right edge of the first screen: pushed inside its margin.
      {{1300, 700, 128, 128}, CameraBubbleSize::large, {1176, 611, 248, 248}},
      // A half-point centre rounds outwards to whole points.
      {{600.5, 400, 188, 188}, CameraBubbleSize::small, {630, 430, 129, 128}},
  };
  for (const auto& c : cases) {
    manager->hide();
    manager->show();
    window().setFrame(c.from);
    manager->setSize(c.to);
    EXPECT_EQ(window().frame(), c.expected) << c.from.x << "," << c.from.y;
    EXPECT_EQ(manager->model().size.value(), c.to);
    EXPECT_EQ(defaults->stringForKey(CameraPreviewManager::sizeKey), rawValue(c.to));
    EXPECT_EQ(defaults->doubleForKey(CameraPreviewManager::originXKey), c.expected.x);
  }
}

TEST_F(CameraPreviewManagerTest, SettlesNearEdgesAfterTheButtonIsReleased) {
  struct Case {
    double x, y;
    BottomLeftOriginRect visible;
    Point expected;
  };
  const BottomLeftOriginRect v{0, 0, 1440, 875};
  const Case cases[] = {
      {39, 300, v, {16, 300}},         // 39 from the left edge snaps
      {40, 300, v, {40, 300}},         // 40 stays
      {-30, 300, v, {16, 300}},        // partly beyond the edge
      {1440 - 188 - 39, 300, v, {1440 - 188 - 16, 300}},
      {600, 875 - 188 - 39, v, {600, 875 - 188 - 16}},
      {600, 10, v, {600, 16}},
      // Narrower than side + 56: both tests fire, the right edge wins.
      {5, 300, {0, 0, 230, 875}, {230 - 188 - 16, 300}},
      {600, 5, {0, 0, 1440, 230}, {600, 230 - 188 - 16}},
  };
  for (const auto& c : cases) {
    screens.all = {{c.visible, c.visible, 1, "UUID-A"}};
    made.clear();
    auto manager = bubbleAt({c.x, c.y, 188, 188});
    manager->panelDidMove();
    advance(250ms);
    EXPECT_EQ(window().frame().x, c.expected.x) << c.x << "," << c.y;
    EXPECT_EQ(window().frame().y, c.expected.y) << c.x << "," << c.y;
    EXPECT_EQ(defaults->doubleForKey(CameraPreviewManager::originXKey), c.expected.x);
  }

  // A held button delays the settle, checked every 0.25 s.
  screens.all = {{v, v, 1, "UUID-A"}};
  auto manager = bubbleAt({20, 300, 188, 188});
  screens.leftDown = true;
  manager->panelDidMove();
  advance(250ms);
  advance(250ms);
  EXPECT_EQ(window().frame().x, 20);
  screens.leftDown = false;
  advance(250ms);
  EXPECT_EQ(window().frame().x, 16);
}

TEST_F(CameraPreviewManagerTest, RestoresASavedOriginTouchingAScreenElseTheRecordedDisplaysCorner) {
  struct Case {
    std::optional<Point> saved;
    std::optional<std::uint32_t> display;
    Point pointer;
    Point expected;
  };
  const Case cases[] = {
      // One point of overlap is enough, and the origin is used unchanged.
      {Point{-187, 500}, 1, {}, {-187, 500}},
      {Point{5000, 5000}, 2, {}, {3360 - 188 - 16, 40 + 16}},
      {std::nullopt, 1, {}, {1440 - 188 - 16, 16}},
      {std::nullopt, std::nullopt, {2000, 500}, {3360 - 188 - 16, 56}},
  };
  for (const auto& c : cases) {
    defaults->removeObject(CameraPreviewManager::originXKey);
    defaults->removeObject(CameraPreviewManager::originYKey);
    if (c.saved) {
      defaults->set(CameraPreviewManager::originXKey, c.saved->x);
      defaults->set(CameraPreviewManager::originYKey, c.saved->y);
    }
    displayId = c.display;
    screens.pointer = c.pointer;
    auto manager = make();
    manager->show();
    EXPECT_EQ(window().frame(), (BottomLeftOriginRect{c.expected.x, c.expected.y, 188, 188}));
  }
}

}  // namespace
}  // namespace quendix::hud
