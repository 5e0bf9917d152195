#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FakeBarScreens.h"
#include "design/panels/fake/FakePanelWindow.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "recording_hud/HUDRecordingControls.h"
#include "recording_hud/MainThreadSync.h"
#include "recording_hud/RecordingBarController.h"
#include "recording_session/RecordingSessionCenter.h"
#include "support/LogCapture.h"

namespace quendix::hud {
namespace {

using namespace std::chrono_literals;
using design::FakePanelWindow;
using Priority = design::Announcer::Priority;

class RecordingBarControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options->setReduceMotion(true);
    screens.all = FakeBarScreens::twoDisplays();
    controller = RecordingBarController::make(environment());
  }

  RecordingBarController::Environment environment() {
    RecordingBarController::Engine engine;
    engine.completeRecording = [this](auto done) {
      ++completes;
      if (done) done();
    };
    engine.pauseRecording = [this](auto) { calls.push_back("pause"); };
    engine.resumeRecording = [this](auto) { calls.push_back("resume"); };
    engine.cancelRecording = [this](auto done) {
      calls.push_back("cancel");
      pendingDone = done;
    };
    engine.recordedDisplayId = [this] { return displayId; };
    engine.isMicrophoneEnabled = [this] { return micEnabled; };
    engine.microphoneLostDuringRecording = [this] { return micLost; };
    engine.recordedSeconds = [this] { return recorded; };
    engine.lifecycle = [this] { return lifecycle; };
    engine.freeDiskSpace = [this] { return freeBytes; };
    engine.microphonePeak = [this] { return peak; };
    engine.setStoppedForLowDisk = [this] { calls.push_back("setDiskNote"); };
    engine.clearStoppedForLowDisk = [this] { calls.push_back("clearDiskNote"); };
    RecordingBarController::Neighbours neighbours;
    neighbours.orderCameraBubbleOut = [this] { calls.push_back("bubbleOut"); };
    auto factory = [](std::vector<FakePanelWindow*>& made, Size fitting) {
      return [&made, fitting](const design::DSHUDPanel::WindowSettings& settings,
                              RecordingBarModel&) -> std::shared_ptr<design::PanelWindow> {
        auto window = std::make_shared<FakePanelWindow>(settings.initialFrame);
        window->fitting = fitting;
        made.push_back(window.get());
        return window;
      };
    };
    return {
        *defaults,
        announcer,
        screens,
        factory(barWindows, {400, 50}),
        factory(confirmWindows, {340, 100}),
        support,
        &events,
        std::move(engine),
        std::move(neighbours),
        [](const design::PanelWindow& w) { return static_cast<const FakePanelWindow&>(w).isKey; }};
  }

  void advance(Clock::Duration step) {
    clock.advance(step);
    loop.runPending();
  }
  FakePanelWindow& bar() { return *barWindows.back(); }
  std::vector<std::string> rowIds() {
    std::vector<std::string> ids;
    for (const auto& row : controller->model().issues.value()) ids.push_back(row.id);
    return ids;
  }
  std::size_t announced(const std::string& text) {
    std::size_t n = 0;
    for (const auto& e : announcer.entries()) n += e.text == text;
    return n;
  }

  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  design::RecordingAnnouncer announcer;
  FakeBarScreens screens;
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  design::HUDPanelSupport support{options};
  Signal<const RecordingEvent&> events;
  std::vector<FakePanelWindow*> barWindows;
  std::vector<FakePanelWindow*> confirmWindows;

  std::optional<std::uint32_t> displayId = 1;
  bool micEnabled = true;
  bool micLost = false;
  double recorded = 0;
  float peak = 0.5F;
  RecordingLifecycle lifecycle = RecordingLifecycle::recording;
  std::optional<std::int64_t> freeBytes = 50'000'000'000;
  int completes = 0;
  std::vector<std::string> calls;
  std::function<void()> pendingDone;

  std::shared_ptr<RecordingBarController> controller;
};

TEST_F(RecordingBarControllerTest, QueuedStateChangesApplyInOrderEachFollowedByASync) {
  std::vector<bool> busy;
  auto sub =
      controller->model().isBusy.subscribeToChanges([&](const bool& b) { busy.push_back(b); });
  controller->performOnMainWithState(
      [](RecordingBarState& s) { s.setFlag(true, RecordingBarState::Flag::restartLoading); });
  controller->performOnMainWithState(
      [](RecordingBarState& s) { s.setFlag(false, RecordingBarState::Flag::restartLoading); });
  EXPECT_TRUE(busy.empty()) << "never applied inline, even on the main thread";
  loop.runPending();
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_FALSE(controller->panel()) << "a state change never builds the panel";
}

TEST_F(RecordingBarControllerTest, PerformOnMainSyncRunsInlineOnMainAndWaitsElsewhere) {
  std::vector<std::string> order;
  performOnMainSync([&] { order.push_back("inline"); });
  EXPECT_EQ(order, (std::vector<std::string>{"inline"}));

  std::atomic<bool> returned = false;
  std::thread worker([&] {
    performOnMainSync([&] { order.push_back("on main"); });
    order.push_back("after");
    returned = true;
  });
  ASSERT_TRUE(loop.runUntil([&] { return returned.load(); }, 5s));
  worker.join();
  EXPECT_EQ(order, (std::vector<std::string>{"inline", "on main", "after"}));
}

TEST_F(RecordingBarControllerTest, LimitCountdownInTheLastMinuteOnly) {
  controller->show();
  struct Case {
    double recorded;
    std::optional<int> untilLimit;
  };
  for (const Case c : {Case{3539.9, std::nullopt}, Case{3540, 60}, Case{3599, 1}, Case{3600, 0},
                       Case{3720, 0}, Case{100, std::nullopt}}) {
    recorded = c.recorded;
    advance(250ms);
    EXPECT_EQ(controller->model().secondsUntilLimit.value(), c.untilLimit) << c.recorded;
  }
  EXPECT_EQ(controller->model().seconds.value(), 100);
}

TEST_F(RecordingBarControllerTest, DiskCheckStopsWarnsOrDoesNothing) {
  struct Case {
    std::int64_t free;
    RecordingLifecycle lifecycle;
    bool stops;
    bool warns;
  };
  const Case cases[] = {
      {499'999'999, RecordingLifecycle::recording, true, false},
      {500'000'000, RecordingLifecycle::recording, false, true},
      {1'999'999'999, RecordingLifecycle::recording, false, true},
      {2'000'000'000, RecordingLifecycle::recording, false, false},
      {100, RecordingLifecycle::preparing, false, false},
      {100, RecordingLifecycle::countdown, false, false},
      {100, RecordingLifecycle::completing, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.free);
    SetUp();
    const auto warningsBefore =
        announced("Your disk is almost full. Stop soon to keep this recording.");
    test::LogCapture log;
    completes = 0;
    calls.clear();
    freeBytes = c.free;
    lifecycle = c.lifecycle;
    controller->show();
    advance(30s);
    EXPECT_EQ(completes, c.stops ? 1 : 0);
    EXPECT_EQ(controller->timersRunning(), !c.stops);
    EXPECT_EQ(
        log.contains("Disk almost full (499999999 bytes) — stopping and keeping the recording"),
        c.stops);
    EXPECT_EQ(calls == std::vector<std::string>{"setDiskNote"}, c.stops);
    EXPECT_EQ(rowIds(), c.warns ? std::vector<std::string>{"disk"} : std::vector<std::string>{});
    EXPECT_EQ(
        announced("Your disk is almost full. Stop soon to keep this recording.") - warningsBefore,
        c.warns ? 1U : 0U);
  }
}

TEST_F(RecordingBarControllerTest, DiskWarningBringsAHiddenBarBackAndItsButtonStops) {
  freeBytes = 3'000'000'000;
  controller->show();
  controller->toggleVisibility();
  ASSERT_FALSE(bar().isVisible());
  freeBytes = 600'000'000;
  advance(10s);
  EXPECT_TRUE(bar().isVisible());
  EXPECT_FALSE(controller->isHiddenByUser());
  controller->model().onIssueAction("disk", RecordingBarIssueButton::primary);
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(rowIds().empty());
}

TEST_F(RecordingBarControllerTest, DiskStopNoteIsWithdrawnWhenTheRecordingNeverReachesUpload) {
  for (bool reachedUpload : {false, true}) {
    SCOPED_TRACE(reachedUpload);
    calls.clear();
    freeBytes = 1000;
    controller->show();
    controller->tearDown();
    controller->recordingSessionEnded(reachedUpload);
    controller->recordingSessionEnded(false);
    const std::vector<std::string> expected =
        reachedUpload ? std::vector<std::string>{"setDiskNote"}
                      : std::vector<std::string>{"setDiskNote", "clearDiskNote"};
    EXPECT_EQ(calls, expected);
  }
}

TEST_F(RecordingBarControllerTest, SessionEndsAreReportedWithWhetherTheyReachedUpload) {
  auto center = RecordingSessionCenter::create(*defaults);
  auto sub = observeSessionEnds(*center, controller);
  freeBytes = 1000;
  controller->show();
  ASSERT_EQ(calls, std::vector<std::string>{"setDiskNote"});

  auto session = center->begin(RecordingSession::Source::screen);
  ASSERT_TRUE(session);
  loop.runPending();
  ASSERT_TRUE(session->transition(std::nullopt, RecordingSession::Phase::done));
  loop.runPending();
  EXPECT_EQ(calls, (std::vector<std::string>{"setDiskNote", "clearDiskNote"}));
}

TEST_F(RecordingBarControllerTest, EngineEventsBecomeRows) {
  using Track = RecordingEvent::Track;
  controller->show();
  controller->tearDown();
  events.emit(RecordingEvent::trackLost(Track::microphone));
  EXPECT_TRUE(rowIds().empty()) << "no rows without a panel";
  EXPECT_TRUE(controller->model().microphoneLost.value());

  controller->show();
  auto& m = controller->model();
  m.microphoneLost.set(false);
  m.isMicrophoneOn.set(true);
  events.emit(RecordingEvent::trackLost(Track::microphone));
  events.emit(RecordingEvent::trackLost(Track::microphone));
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"track.microphone"}));
  m.microphoneLost.set(false);
  events.emit(RecordingEvent::trackLost(Track::microphone));
  EXPECT_TRUE(m.microphoneLost.value()) << "a second loss still sets the flags";
  EXPECT_FALSE(m.isMicrophoneOn.value());
  EXPECT_EQ(announced("Microphone disconnected Recording continues without your voice. To use "
                      "another mic, stop and record again."),
            1U);

  events.emit(RecordingEvent::captureResumeFailed("Still stopped"));
  EXPECT_EQ(rowIds().size(), 1U) << "a failed resume without a capture row adds none";
  EXPECT_EQ(announced("Still stopped"), 1U);

  controller->toggleVisibility();
  events.emit(RecordingEvent::trackLost(Track::camera));
  EXPECT_TRUE(bar().isVisible()) << "a new row brings a hidden bar back";
  EXPECT_TRUE(m.cameraLost.value());
  EXPECT_EQ(calls, std::vector<std::string>{"bubbleOut"});

  events.emit(RecordingEvent::trackLost(Track::systemAudio));
  events.emit(RecordingEvent::captureInterrupted("The display went to sleep."));
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"track.microphone", "track.camera",
                                                "track.systemAudio", "capture"}));
  events.emit(RecordingEvent::captureResumeFailed("Screen capture failed again."));
  const auto capture = m.issues.value().back();
  EXPECT_EQ(capture.title, "Screen capture failed again.");
  EXPECT_EQ(capture.primaryTitle, "Try again");
  EXPECT_EQ(capture.secondaryTitle, "Stop and upload");
  EXPECT_EQ(capture.tertiaryTitle, "Delete…");

  calls.clear();
  m.onIssueAction("capture", RecordingBarIssueButton::primary);
  m.onIssueAction("capture", RecordingBarIssueButton::secondary);
  m.onIssueAction("capture", RecordingBarIssueButton::tertiary);
  EXPECT_EQ(calls, std::vector<std::string>{"resume"});
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(m.confirmation.value(), RecordingBarConfirmation::cancel);
  EXPECT_EQ(rowIds().size(), 4U) << "the capture row's buttons leave it";

  m.onIssueAction("track.camera", RecordingBarIssueButton::primary);
  events.emit(RecordingEvent::captureResumed());
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"track.microphone", "track.systemAudio"}));
}

TEST_F(RecordingBarControllerTest, LevelIsZeroWhenTheMicrophoneIsOffLostOrPaused) {
  struct Case {
    const char* name;
    bool enabled;
    bool lost;
    bool paused;
    float level;
  };
  const Case cases[] = {
      {"on", true, false, false, 0.7F},
      {"off", false, false, false, 0.0F},
      {"lost", true, true, false, 0.0F},
      {"paused", true, false, true, 0.0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    micEnabled = c.enabled;
    micLost = c.lost;
    controller->performOnMainWithState([&c](RecordingBarState& s) { s.isPaused = c.paused; });
    loop.runPending();
    controller->model().micLevel.level.set(0.3F);
    controller->show();
    advance(200ms);
    EXPECT_FLOAT_EQ(controller->model().micLevel.level.value(), c.level);
  }
  peak = 0.9F;
  SetUp();
  controller->show();
  advance(100ms);
  EXPECT_FLOAT_EQ(controller->model().micLevel.level.value(), 1.0F);
}

TEST_F(RecordingBarControllerTest, HiddenOnStartKeepsTimersAndAnnouncesOnce) {
  defaults->set(RecordingBarController::showOnStartKey, false);
  controller->show();
  EXPECT_FALSE(bar().isVisible());
  EXPECT_TRUE(controller->isHiddenByUser());
  EXPECT_TRUE(controller->timersRunning());
  EXPECT_EQ(bar().frame(), (BottomLeftOriginRect{520, 24, 400, 50})) << "placed while hidden";
  recorded = 12;
  advance(1s);
  EXPECT_EQ(controller->model().seconds.value(), 12);

  controller->show();
  EXPECT_TRUE(bar().isVisible());
  EXPECT_FALSE(controller->isHiddenByUser());
  EXPECT_EQ(announced("Recording"), 1U);
  controller->bringToFront();
  controller->show();
  EXPECT_EQ(announced("Recording"), 1U);
}

TEST_F(RecordingBarControllerTest, OnlyDragsSaveTheOriginPerDisplay) {
  controller->show();
  bar().setFrame({300.7, 200.2, 400, 50});
  controller->windowDidMove();
  EXPECT_FALSE(defaults->object(RecordingBarController::originsKey)) << "not a drag";

  screens.leftDown = true;
  controller->windowDidMove();
  bar().setFrame({1600, 100, 400, 50});
  controller->windowDidMove();
  const auto origins = defaults->dictionaryForKey(RecordingBarController::originsKey);
  ASSERT_TRUE(origins);
  EXPECT_EQ(*origins->at("UUID-A").asString(), "300,200");
  EXPECT_EQ(*origins->at("UUID-B").asString(), "1600,100");

  // A new recording on display B restores B's origin; a stored origin off
  // the screen is kept 8 points inside.
  controller->tearDown();
  screens.leftDown = false;
  displayId = 2;
  controller->show();
  EXPECT_EQ(bar().frame(), (BottomLeftOriginRect{1600, 100, 400, 50}));
  EXPECT_EQ(
      *defaults->dictionaryForKey(RecordingBarController::originsKey)->at("UUID-B").asString(),
      "1600,100")
      << "restoring does not save";

  controller->tearDown();
  defaults->set(RecordingBarController::originsKey,
                DefaultsValue::Dictionary{{"UUID-A", DefaultsValue("-50,5000")}});
  displayId = 1;
  controller->show();
  EXPECT_EQ(bar().frame(), (BottomLeftOriginRect{8, 817, 400, 50}));

  controller->tearDown();
  defaults->set(RecordingBarController::originsKey,
                DefaultsValue::Dictionary{{"UUID-A", DefaultsValue("1,2,3")}});
  controller->show();
  EXPECT_EQ(bar().frame(), (BottomLeftOriginRect{520, 24, 400, 50})) << "malformed: default";
}

TEST_F(RecordingBarControllerTest, ConfirmationOpensAboveTheBarAndClosesAfterTheAction) {
  controller->show();
  auto& m = controller->model();
  m.onAskDelete();
  ASSERT_EQ(confirmWindows.size(), 1U);
  auto& popover = *confirmWindows.back();
  EXPECT_TRUE(popover.isVisible());
  EXPECT_TRUE(popover.isKey);
  EXPECT_EQ(popover.frame(), (BottomLeftOriginRect{550, 82, 340, 100}));

  m.onConfirm(RecordingBarConfirmation::cancel);
  EXPECT_TRUE(m.isBusy.value());
  EXPECT_EQ(calls, std::vector<std::string>{"cancel"});
  pendingDone();
  EXPECT_FALSE(m.isBusy.value());
  EXPECT_FALSE(m.confirmation.value());
  EXPECT_FALSE(popover.isVisible());

  // A stop that is already saving closes a pending question.
  m.onAskRestart();
  controller->performOnMainWithState([](RecordingBarState& s) { s.isCompleteLoading = true; });
  loop.runPending();
  EXPECT_FALSE(m.confirmation.value());
  EXPECT_TRUE(m.isSaving.value());
}

TEST_F(RecordingBarControllerTest, HooksOfTheScreenSideTheTimeLimitAndTheHotKeys) {
  EXPECT_FALSE(barSnapshot(*controller).exists);
  ShortcutManager::Actions actions;
  bindShortcutBarActions(actions, controller);
  EXPECT_FALSE(actions.recordingBarHasPanel());
  actions.showRecordingBar();
  auto snapshot = barSnapshot(*controller);
  EXPECT_TRUE(snapshot.exists && snapshot.visible);
  EXPECT_EQ(snapshot.alpha, 1);

  actions.setRecordingBarHiddenByUser(true);
  actions.orderRecordingBarOut();
  EXPECT_TRUE(barSnapshot(*controller).hiddenByUser);
  EXPECT_FALSE(bar().isVisible());
  actions.focusRecordingBar();
  EXPECT_TRUE(bar().isKey);
  EXPECT_FALSE(actions.isRecordingBarHiddenByUser());

  setBarNotice(*controller, "5 minutes left. Recording stops and uploads at 60:00.", "");
  controller->performOnMainWithState([](RecordingBarState& s) { s.isCancelLoading = true; });
  EXPECT_FALSE(isBarOperationInProgress(controller->state()));
  loop.runPending();
  EXPECT_TRUE(isBarOperationInProgress(controller->state()));
  EXPECT_TRUE(actions.isCancelLoading());
  EXPECT_EQ(controller->model().limitNotice.value(),
            "5 minutes left. Recording stops and uploads at 60:00.");
  setBarNotice(*controller, std::nullopt, "");
  loop.runPending();
  EXPECT_FALSE(controller->model().limitNotice.value());
}

TEST_F(RecordingBarControllerTest, DeviceRecordingNamesTheDeviceAndOffersNoRestart) {
  RecordingBarController::Environment env = environment();
  env.engine.isDeviceRecording = [] { return true; };
  env.engine.deviceName = [] { return std::optional<std::string>("Ann's iPad..."); };
  env.engine.isCameraEnabled = [] { return true; };
  controller = RecordingBarController::make(std::move(env));
  controller->show();
  auto& m = controller->model();
  EXPECT_EQ(m.deviceName.value(), "Ann’s iPad…");
  EXPECT_FALSE(m.isCameraOn.value());
  m.onAskRestart();
  EXPECT_FALSE(m.confirmation.value()) << "no restart during a device recording";
  m.onAskDelete();
  EXPECT_EQ(m.confirmation.value(), RecordingBarConfirmation::cancel);
}

TEST_F(RecordingBarControllerTest, NoticeIsAnnouncedOnceAndTearDownResetsTheBar) {
  controller->show();
  const auto& state = controller->state();
  for (const char* title : {"5 minutes left. Recording stops and uploads at 60:00.", "Other"}) {
    controller->performOnMainWithState([title](RecordingBarState& s) {
      s.setNotice(RecordingBarNotice{title, ""});
    });
  }
  loop.runPending();
  EXPECT_EQ(controller->model().limitNotice.value(), "Other");
  EXPECT_EQ(announced("5 minutes left"), 1U);
  controller->model().onDismissLimitNotice();
  loop.runPending();
  EXPECT_FALSE(state.notice);
  EXPECT_FALSE(controller->model().limitNotice.value());

  events.emit(RecordingEvent::captureInterrupted("x"));
  controller->tearDown();
  EXPECT_FALSE(controller->panel());
  EXPECT_FALSE(controller->timersRunning());
  EXPECT_TRUE(rowIds().empty());
  EXPECT_EQ(controller->model().seconds.value(), 0);
}

}  // namespace
}  // namespace quendix::hud

namespace quendix::hud {
namespace {

#ifndef NDEBUG
TEST(RecordingUICompatibilityDeathTest, AQueueMainWaitsOnMayNotWaitForMain) {
  EXPECT_DEATH(
      {
        MainLoop loop;
        std::thread camera([] {
          MainWaitsOnThisQueue guard;
          performOnMainSync([] {});
        });
        camera.join();
      },
      "performOnMainSync called from a queue the main thread waits on");
}
#endif

TEST(RecordingUICompatibilityTest, MissingPermissionSendsTheUserToSetup) {
  MainLoop loop;
  struct Case {
    const char* name;
    bool screen, accessibility, eventTap;
    bool allowed;
  };
  const Case cases[] = {
      {"all granted", true, true, true, true},
      {"input monitoring missing", true, true, false, false},
      {"screen missing", false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> calls;
    RecordingPermissionGate gate;
    gate.refresh = [&] { calls.push_back("refresh"); };
    gate.screenCaptureGranted = [&] { return c.screen; };
    gate.accessibilityTrusted = [&] { return c.accessibility; };
    gate.canCreateEventTap = [&] { return c.eventTap; };
    gate.hideLauncher = [&](bool keepingCamera) {
      calls.push_back(keepingCamera ? "hide keeping camera" : "hide");
    };
    gate.takePendingSetupAnchor = [] { return std::optional<std::string>("inputMonitoring"); };
    gate.showSetup = [&](const std::optional<std::string>& anchor) {
      calls.push_back("setup " + anchor.value_or("top"));
    };
    std::atomic<bool> done = false;
    bool allowed = false;
    std::thread task([&] {
      allowed = ensureRecordingPermissions(gate);
      done = true;
    });
    ASSERT_TRUE(loop.runUntil([&] { return done.load(); }, 5s));
    task.join();
    EXPECT_EQ(allowed, c.allowed);
    const std::vector<std::string> expected =
        c.allowed ? std::vector<std::string>{"refresh"}
                  : std::vector<std::string>{"refresh", "hide", "setup inputMonitoring"};
    EXPECT_EQ(calls, expected);
  }
}

TEST(RecordingUICompatibilityTest, ControlsReachTheirOverlaysAndTheBarsState) {
  MainLoop loop;
  auto defaults = UserDefaults::inMemory();
  design::RecordingAnnouncer announcer;
  FakeBarScreens screens;
  auto options = std::make_shared<FakeDisplayOptions>();
  design::HUDPanelSupport support{options};
  auto factory = [](const design::DSHUDPanel::WindowSettings& settings,
                    RecordingBarModel&) -> std::shared_ptr<design::PanelWindow> {
    return std::make_shared<FakePanelWindow>(settings.initialFrame);
  };
  auto bar = RecordingBarController::make({*defaults,
                                           announcer,
                                           screens,
                                           factory,
                                           factory,
                                           support,
                                           nullptr,
                                           {},
                                           {},
                                           [](const design::PanelWindow&) { return false; }});
  std::vector<std::string> calls;
  HUDRecordingControls::Overlays overlays;
  overlays.hideLauncher = [&](bool keeping) {
    calls.push_back(keeping ? "launcher kept" : "launcher");
  };
  overlays.clearWindowHighlight = [&] { calls.push_back("highlight"); };
  overlays.cancelAreaSelection = [&] { calls.push_back("area"); };
  overlays.windowNumber = [](const design::DSHUDPanel&) { return std::optional<std::uint32_t>(7); };
  HUDRecordingControls controls(bar, overlays);

  controls.hideAllRecordingOverlays();
  controls.clearTargetSelection();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"launcher kept", "highlight", "area", "highlight", "area"}));
  EXPECT_EQ(controls.warmUpRecordingBar(), 7U);
  EXPECT_TRUE(bar->panel());
  EXPECT_FALSE(bar->panel()->window().isVisible()) << "warmed up, not shown";

  controls.setFlag(RecordingControls::Flag::paused, true);
  controls.setFlag(RecordingControls::Flag::completeLoading, true);
  EXPECT_FALSE(bar->model().isPaused.value());
  loop.runPending();
  EXPECT_TRUE(bar->model().isPaused.value());
  EXPECT_TRUE(bar->model().isSaving.value());
  controls.tearDownRecordingBar();
  EXPECT_FALSE(bar->panel());
}

}  // namespace
}  // namespace quendix::hud
