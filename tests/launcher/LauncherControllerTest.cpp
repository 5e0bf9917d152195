#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "launcher/FakeLauncherPorts.h"
#include "launcher/FakeWindowListSource.h"
#include "launcher/LauncherController.h"
#include "launcher/RememberedSelection.h"

namespace quendix::launcher {
namespace {

using Placement = OnScreenWindow::Placement;

class StubSession final : public CameraPreviewSession {
 public:
  bool isActive() const override { return true; }
};

class LauncherControllerTest : public ::testing::Test {
 protected:
  LauncherControllerTest() {
    screens.list = {
        LauncherScreen{1, "uuid-1", "Built-in", {0, 0, 1441.5, 900}, {0, 0, 1441.5, 875}, 2},
        LauncherScreen{2, "uuid-2", "Side", {1441.5, 0, 1441, 901}, {1441.5, 0, 1441, 901}, 1}};
    windows->applications[50] = {true, false, "org.example.editor", "Editor"};
    windows->applications[60] = {true, false, "org.example.mail", "Mail"};
    windows->next.ownPID = 1;
    windows->next.screenFrames = {Rect{0, 0, 1441.5, 900}};
    LauncherController::Environment env;
    env.defaults = defaults.get();
    env.screens = &screens;
    env.windows = windows;
    env.panel = &panel;
    env.services = &services;
    env.recorder = &recorder;
    env.background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    env.freeSpace = [] { return std::optional<std::int64_t>(50'000'000'000); };
    env.ownPID = 1;
    env.version = "2.3.1";
    env.buildNumber = "120";
    controller = LauncherController::make(env);
  }

  // Runs the background jobs, oldest first, and what they hand back.
  void settle() {
    while (!jobs.empty()) {
      auto pending = std::move(jobs);
      jobs.clear();
      for (auto& job : pending) job();
      loop.runPending();
    }
    loop.runPending();
  }

  void listWindows(std::vector<WindowRecord> records) {
    windows->next.records = std::move(records);
    std::set<std::uint32_t> ids;
    for (const auto& r : windows->next.records) ids.insert(static_cast<std::uint32_t>(*r.number));
    windows->next.shareableIDs = ids;
  }

  static WindowRecord record(std::uint32_t id, pid_t pid, Rect frame, const char* title) {
    WindowRecord r;
    r.layer = 0;
    r.ownerPID = pid;
    r.number = id;
    r.bounds = frame;
    r.title = title;
    r.isOnScreen = true;
    return r;
  }

  MainLoop loop;
  VirtualClock clock;
  ScopedClock scopedClock{clock};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  test::TableScreens screens;
  std::shared_ptr<test::FakeWindowListSource> windows =
      std::make_shared<test::FakeWindowListSource>();
  test::FakeLauncherPanel panel;
  test::FakeLauncherServices services;
  test::RecordingStarterLog recorder;
  std::vector<std::function<void()>> jobs;
  std::shared_ptr<LauncherController> controller;
  LauncherModel& model() { return controller->model(); }
};

TEST(LauncherStartRules, EvenSizes) {
  EXPECT_EQ(evenLength(1441.5), 1440);
  EXPECT_EQ(evenLength(1441), 1440);
  EXPECT_EQ(evenLength(901), 900);
  EXPECT_EQ(evenLength(1440), 1440);
}

TEST_F(LauncherControllerTest, ADisplayStartsWithAnEvenFrameAndTheLauncherHidden) {
  for (const char* uuid : {"uuid-1", "uuid-2"}) {
    SCOPED_TRACE(uuid);
    controller->show(std::nullopt, false);
    model().selectedDisplay.set(uuid);
    settle();
    model().actions.start();
    EXPECT_FALSE(controller->isShown());
    settle();
  }
  ASSERT_EQ(recorder.requests.size(), 2u);
  EXPECT_EQ(recorder.requests[0].screenFrame, (Rect{0, 0, 1440, 900}));
  EXPECT_EQ(recorder.requests[0].recordingType, "display");
  EXPECT_EQ(recorder.requests[0].recordingDetails, "Built-in");
  EXPECT_EQ(recorder.requests[0].excludingApplications, std::vector<pid_t>{1});
  EXPECT_EQ(recorder.requests[1].displayID, 2u);
  EXPECT_EQ(recorder.requests[1].screenFrame->width, 1440);
  EXPECT_EQ(recorder.requests[1].screenFrame->height, 900);
}

TEST_F(LauncherControllerTest, TheHotKeyOpensThenStarts) {
  controller->openOrStart();
  EXPECT_TRUE(controller->isShown());
  settle();
  EXPECT_TRUE(recorder.requests.empty());
  controller->openOrStart();
  settle();
  EXPECT_EQ(recorder.requests.size(), 1u);
}

TEST_F(LauncherControllerTest, AnAreaGoesToItsDisplaysCaptureSpace) {
  rememberArea(*defaults, {BottomLeftOriginRect{100, 200, 800.5, 600.4}, "uuid-1"});
  services.captureDisplays[1] = Rect{0, 0, 1441.5, 900};
  controller->show(std::nullopt, false);
  model().mode.set(CaptureMode::area);
  settle();
  model().actions.start();
  settle();
  ASSERT_EQ(recorder.requests.size(), 1u);
  const auto& request = recorder.requests.front();
  EXPECT_EQ(request.recordingType, "area");
  EXPECT_EQ(request.recordingDetails, "801x600");
  EXPECT_EQ(request.captureRegion, (Rect{100, 900 - 800.4, 800.5, 600.4}));
  EXPECT_EQ(services.nextTargets.back(), "Recording a 800 \u00D7 600 area");
  EXPECT_EQ(services.bubbleClosedKeepingCamera.back(), true) << "a screen start keeps the camera";

  // An area its display no longer holds opens the selector instead.
  rememberArea(*defaults, {BottomLeftOriginRect{1400, 200, 800, 600}, "uuid-1"});
  controller->show(std::nullopt, false);
  model().actions.start();
  EXPECT_EQ(services.areaSelections, 1);
  EXPECT_FALSE(controller->isShown());
}

TEST_F(LauncherControllerTest, AWindowOutsideEveryScreenRecordsTheFirstDisplay) {
  EXPECT_EQ(screenForFrame(screens.list, Rect{5000, 5000, 300, 200})->displayID, 1u);
  EXPECT_EQ(screenForFrame(screens.list, Rect{1500, 100, 300, 200})->displayID, 2u);
  EXPECT_FALSE(screenForFrame({}, Rect{0, 0, 1, 1}));

  listWindows({record(7, 50, Rect{5000, 5000, 400, 300}, "Far")});
  controller->show(std::nullopt, false);
  model().mode.set(CaptureMode::window);
  settle();
  model().actions.chooseWindow(7);
  ASSERT_TRUE(model().window.value());
  model().actions.start();
  EXPECT_TRUE(model().isStarting.value());
  // A second press while starting changes nothing.
  model().actions.start();
  settle();
  ASSERT_EQ(recorder.requests.size(), 1u);
  EXPECT_EQ(recorder.requests[0].displayID, 1u);
  EXPECT_EQ(recorder.requests[0].recordingType, "application");
  EXPECT_EQ(recorder.requests[0].applications, std::vector<pid_t>{50});
  EXPECT_FALSE(controller->isShown());
}

TEST_F(LauncherControllerTest, StartErrorsGoToTheCardThenToABannerKeepingTheWindow) {
  listWindows({record(7, 50, Rect{10, 10, 400, 300}, "Doc")});
  controller->show(std::nullopt, false);
  model().mode.set(CaptureMode::window);
  settle();
  model().actions.chooseWindow(7);
  controller->hide(false);

  services.countdownShowing = true;
  controller->showStartError("Can't start...", "d");
  services.countdownShowing = false;
  services.closedAt = clock.now();
  clock.advance(std::chrono::seconds(2));
  controller->showStartError("second", "d");
  EXPECT_EQ(services.failures, (std::vector<std::string>{"Can\u2019t start\u2026", "second"}));
  EXPECT_FALSE(controller->isShown());

  clock.advance(std::chrono::seconds(1));
  controller->showStartError("third", "d");
  settle();
  EXPECT_TRUE(controller->isShown());
  EXPECT_EQ(controller->chosenWindowID(), 7u);
  ASSERT_FALSE(model().banners.value().empty());
  EXPECT_EQ(model().banners.value().front().id, "startError");
  EXPECT_EQ(model().banners.value().front().message, "third");
  EXPECT_EQ(services.announced.back(), "Couldn\u2019t start recording. third");
}

TEST_F(LauncherControllerTest, CopyDetailsAddsTheVersionAndRedacts) {
  controller->copyStartErrorDetails("boom");
  controller->copyStartErrorDetails("failed: Authorization: Bearer abcdefghijklmnop");
  ASSERT_EQ(services.clipboard.size(), 2u);
  EXPECT_EQ(services.clipboard[0], "boom\nQuendix 2.3.1 (120)");
  EXPECT_EQ(services.clipboard[1].find("abcdefghijklmnop"), std::string::npos);
  EXPECT_NE(services.clipboard[1].find("Quendix 2.3.1 (120)"), std::string::npos);
}

TEST_F(LauncherControllerTest, TryAgainPassesTheSameGateAsStart) {
  controller->show(std::nullopt, false);
  model().actions.start();
  settle();
  ASSERT_EQ(recorder.requests.size(), 1u);
  services.closedAt = clock.now() - std::chrono::seconds(10);
  controller->showStartError("gone", "gone");
  ASSERT_TRUE(controller->isShown());

  services.online = false;
  model().actions.bannerAction("startError");
  controller->retryLastStart();
  settle();
  EXPECT_EQ(recorder.requests.size(), 1u) << "offline: nothing starts";
  EXPECT_EQ(model().startDisabledReason.value(), "Connect to record.");

  services.online = true;
  controller->retryLastStart();
  settle();
  EXPECT_EQ(recorder.requests.size(), 2u);
}

TEST_F(LauncherControllerTest, DeviceStartsCountDownOnceAndADroppedSecondKeepsTheTarget) {
  services.availability = DeviceCaptureAvailability::ready({});
  services.devices = {{"dev-1", "Ann's iPhone", DeviceKind::iPhone},
                      {"dev-2", "Tablet", DeviceKind::iPad}};
  defaults->set("countDownTimer", std::int64_t{-5});
  controller->show(std::nullopt, false);
  model().mode.set(CaptureMode::device);
  settle();
  EXPECT_EQ(model().devices.value()[0].title, "Ann\u2019s iPhone");
  EXPECT_EQ(model().devices.value()[1].title, "Tablet \u00B7 iPad");
  EXPECT_EQ(model().selectedDevice.value(), "dev-1");

  model().actions.start();
  settle();
  EXPECT_TRUE(controller->isStartingDeviceRecording());
  const auto first = controller->lastStartTarget();
  controller->startRecording(DeviceRecordingTarget{"dev-2", "Tablet", DeviceKind::iPad});
  EXPECT_EQ(controller->lastStartTarget(), first);

  ASSERT_EQ(services.cameraAccessRequests.size(), 1u);
  services.cameraAccessRequests[0](true);
  EXPECT_EQ(services.countdownSeconds, 0);
  // Start now, Cancel and the end of the time race: the first wins.
  services.countdownStartNow();
  services.countdownCancel();
  clock.advance(std::chrono::seconds(0));
  settle();
  EXPECT_EQ(services.deviceStarts, std::vector<std::string>{"dev-1"});

  // Once started, the recording's kind is there for its upload card to name.
  defaults->set("recordingId", std::string("rec-device"));
  services.deviceStartDone(std::nullopt);
  settle();
  EXPECT_EQ(deviceKindsByRecordingId().at("rec-device"), DeviceKind::iPhone);
}

TEST_F(LauncherControllerTest, AnOlderWindowListingNeverOverwritesANewerOne) {
  controller->show(std::nullopt, false);
  settle();
  model().mode.set(CaptureMode::window);
  loop.runPending();
  ASSERT_EQ(jobs.size(), 1u);
  auto older = std::move(jobs.front());
  jobs.clear();
  listWindows({record(8, 60, Rect{0, 0, 500, 400}, "Inbox")});
  controller->loadWindows();
  ASSERT_EQ(jobs.size(), 1u);
  auto newer = std::move(jobs.front());
  jobs.clear();
  newer();
  loop.runPending();
  EXPECT_FALSE(model().windowsLoading.value());
  ASSERT_EQ(controller->windowCache().size(), 1u);

  listWindows({});
  older();
  loop.runPending();
  EXPECT_EQ(controller->windowCache().size(), 1u) << "the older listing was applied";
  EXPECT_FALSE(model().windowsLoading.value());
}

TEST_F(LauncherControllerTest, ArrowKeysMoveThroughWhatThePickerShows) {
  listWindows({record(7, 50, Rect{0, 0, 400, 300}, "Doc"),
               record(8, 60, Rect{0, 0, 500, 400}, "Inbox"),
               record(9, 60, Rect{0, 0, 200, 100}, "Drafts")});
  controller->show(std::nullopt, false);
  model().mode.set(CaptureMode::window);
  settle();
  model().actions.openPicker();
  settle();
  EXPECT_EQ(model().page.value(), LauncherPage::picker);
  EXPECT_FALSE(controller->handleKeyDown(LauncherController::Key::other));
  EXPECT_TRUE(controller->handleKeyDown(LauncherController::Key::up));
  EXPECT_EQ(model().pickerHighlight.value(), 8u) << "the last entry";
  controller->moveWindowHighlight(1);
  EXPECT_EQ(model().pickerHighlight.value(), 8u) << "no wrap";
  controller->moveWindowHighlight(-1);
  EXPECT_EQ(model().pickerHighlight.value(), 7u);
  EXPECT_EQ(services.announced.back(), "Editor, Doc, 400 by 300");
  model().pickerQuery.set("dr");
  EXPECT_FALSE(model().pickerHighlight.value()) << "typing clears the highlight";
  controller->moveWindowHighlight(1);
  EXPECT_EQ(model().pickerHighlight.value(), 9u);
}

TEST_F(LauncherControllerTest, AForbiddenBannerWithoutATargetGoesAtTheNextTarget) {
  controller->showWorkspaceForbidden(std::string("Not allowed..."));
  ASSERT_EQ(model().banners.value().size(), 1u);
  EXPECT_EQ(model().banners.value()[0].title,
            "You can\u2019t record in this workspace. Choose another workspace.");
  EXPECT_EQ(model().banners.value()[0].message, "Not allowed\u2026");
  controller->workspaceTargetChanged();
  EXPECT_EQ(model().banners.value().size(), 1u) << "still no target";
  services.workspaces.target = WorkspaceTarget{"team-2", std::string("Two"), std::nullopt};
  controller->workspaceTargetChanged();
  EXPECT_TRUE(model().banners.value().empty());
  EXPECT_FALSE(model().startDisabledReason.value());

  // Refused with a target: it stays until another team is chosen.
  controller->showWorkspaceForbidden(std::nullopt);
  controller->workspaceTargetChanged();
  EXPECT_EQ(model().banners.value().size(), 1u);
  EXPECT_EQ(model().workspaceValue.value(), "Two");
  services.workspaces.target = WorkspaceTarget{"team-3", std::nullopt, std::string("Docs")};
  controller->workspaceTargetChanged();
  EXPECT_TRUE(model().banners.value().empty());
  EXPECT_EQ(model().workspaceValue.value(), "Your workspace \u203A Docs");
}

TEST_F(LauncherControllerTest, UnchangedInputsPublishNoBannerOrCaption) {
  services.online = false;
  controller->show(std::nullopt, false);
  int banners = 0;
  int captions = 0;
  auto a = model().banners.subscribeToChanges([&](const auto&) { ++banners; });
  auto b = model().startDisabledReason.subscribeToChanges([&](const auto&) { ++captions; });
  controller->applyState();
  controller->applyState();
  EXPECT_EQ(banners, 0);
  EXPECT_EQ(captions, 0);
}

TEST_F(LauncherControllerTest, TheMicrophoneCaptionComesOnlyAfterAFreshList) {
  defaults->set("SelectedMicrophoneSource", std::string("usb-mic"));
  defaults->set("SelectedCameraSource", std::string("cam-gone"));
  services.cached = RecordingDevicesSnapshot{{{"built-in", "Built-in Mic"}},
                                             RecordingDevice{"built-in", "Built-in Mic"},
                                             {{"cam-1", "Camera"}}};
  controller->show(std::nullopt, false);
  EXPECT_EQ(model().selectedMicrophone.value(), "built-in");
  EXPECT_FALSE(model().microphoneCaption.value());
  EXPECT_EQ(model().selectedCamera.value(), "off");
  EXPECT_FALSE(model().cameraCaption.value());
  EXPECT_EQ(defaults->stringForKey("SelectedMicrophoneSource"), "usb-mic");
  EXPECT_TRUE(services.posted.empty());

  ASSERT_FALSE(services.pendingLoads.empty());
  services.pendingLoads.back()(*services.cached);
  EXPECT_EQ(model().microphoneCaption.value(),
            "Your microphone isn\u2019t connected. Using Built-in Mic.");
  EXPECT_EQ(defaults->stringForKey("SelectedMicrophoneSource"), "built-in");
  EXPECT_EQ(model().cameraCaption.value(), "Your camera isn\u2019t connected.");
  EXPECT_EQ(defaults->stringForKey("SelectedCameraSource"), "off");
  EXPECT_EQ(services.posted, std::vector<std::string>{"cameraCapturePreferenceChanged"});

  services.pendingLoads.back()(RecordingDevicesSnapshot{});
  EXPECT_EQ(model().microphoneCaption.value(), "Your microphone isn\u2019t connected.");
  EXPECT_EQ(model().selectedMicrophone.value(), "off");
}

TEST_F(LauncherControllerTest, TheCameraSessionIsSetNowAndAfterAPauseUnlessHidden) {
  services.session = std::make_shared<StubSession>();
  services.cached = RecordingDevicesSnapshot{{}, std::nullopt, {{"cam-1", "Camera"}}};
  controller->show(std::nullopt, false);
  int sets = 0;
  auto sub = model().cameraSession.subscribeToChanges([&](const auto& s) { sets += s ? 1 : 0; });
  model().selectedCamera.set("cam-1");
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(defaults->stringForKey("SelectedCameraSource"), "cam-1");
  EXPECT_EQ(defaults->object("cameraPreviewHidden"), DefaultsValue(false));
  clock.advance(std::chrono::milliseconds(600));
  loop.runPending();
  EXPECT_EQ(sets, 2);

  model().selectedCamera.set("off");
  model().selectedCamera.set("cam-1");
  const int before = sets;
  clock.advance(std::chrono::milliseconds(300));
  controller->hide(false);
  clock.advance(std::chrono::milliseconds(300));
  loop.runPending();
  EXPECT_EQ(sets, before) << "the delayed setting ran after the hide";
  EXPECT_FALSE(model().cameraSession.value());
}

TEST_F(LauncherControllerTest, PlacesThePanelUnderTheAnchorInsideTheVisibleFrame) {
  panel.current = {0, 0, 360, 480};
  controller->show(BottomLeftOriginRect{1420, 880, 22, 20}, false);
  // Centred under the anchor, then kept 6 pt inside the visible frame.
  EXPECT_EQ(panel.current, (BottomLeftOriginRect{1075, 389, 361, 480}));
  controller->hide(false);
  EXPECT_EQ(panel.dismisses, 1);
  controller->show(std::nullopt, false);
  EXPECT_EQ(panel.current.y, 875 - 6 - 480);
}

TEST_F(LauncherControllerTest, DisplayRowsAndTheRememberedDisplay) {
  defaults->set("launcherDisplayUUID", std::string("uuid-gone"));
  screens.mouse = {2000, 100};
  controller->show(std::nullopt, false);
  const auto displays = model().displays.value();
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0].detail, "\u20662883 \u00D7 1800\u2069 \u00B7 Main display");
  EXPECT_EQ(displays[1].detail, "\u20661441 \u00D7 901\u2069");
  EXPECT_EQ(model().selectedDisplay.value(), "uuid-2");
  EXPECT_EQ(model().displayCaption.value(), "Your last display isn\u2019t connected. Using Side.");
  EXPECT_EQ(defaults->stringForKey("launcherDisplayUUID"), "uuid-gone") << "never written back";

  model().selectedDisplay.set("uuid-1");
  EXPECT_FALSE(model().displayCaption.value());
  EXPECT_EQ(defaults->stringForKey("launcherDisplayUUID"), "uuid-1");

  screens.list.pop_back();
  controller->hide(false);
  defaults->removeObject("launcherDisplayUUID");
  controller->show(std::nullopt, false);
  EXPECT_EQ(model().displays.value()[0].detail, "\u20662883 \u00D7 1800\u2069");
  EXPECT_FALSE(model().displayCaption.value());
}

TEST_F(LauncherControllerTest, AppSoundCaptionFollowsTheOutputAndTheMicrophone) {
  services.cached = RecordingDevicesSnapshot{{{"mic", "Mic"}}, std::nullopt, {}};
  defaults->set("SelectedMicrophoneSource", std::string("mic"));
  controller->show(std::nullopt, false);
  EXPECT_FALSE(model().systemAudioCaption.value()) << "app sound off";
  model().systemAudioOn.set(true);
  EXPECT_TRUE(defaults->boolForKey("systemAudioEnabled"));
  ASSERT_TRUE(model().systemAudioCaption.value());
  EXPECT_EQ(model().systemAudioCaption.value()->rfind("Your computer is playing sound", 0), 0u);
  services.headphones = true;
  model().systemAudioOn.set(true);
  EXPECT_FALSE(model().systemAudioCaption.value());
  services.headphones = false;
  model().selectedMicrophone.set("off");
  EXPECT_FALSE(model().systemAudioCaption.value());
}

TEST_F(LauncherControllerTest, TheWindowCardFindsTheRememberedWindowOrSaysItIsGone) {
  listWindows(
      {record(7, 50, Rect{0, 0, 400, 300}, "Doc"), record(8, 50, Rect{0, 0, 500, 400}, "Notes")});
  rememberWindow(*defaults, {"org.example.editor", "Editor", "Doc", Size{400, 300}});
  controller->show(std::nullopt, false);
  model().mode.set(CaptureMode::window);
  settle();
  ASSERT_TRUE(model().window.value());
  EXPECT_EQ(model().window.value()->id, 7u);
  EXPECT_FALSE(model().window.value()->isChosen);
  EXPECT_EQ(model().windowCaption.value(), "Last used. It stays where it is until you start.");
  ASSERT_TRUE(model().pickerLastUsed.value());
  EXPECT_TRUE(model().pickerLastUsed.value()->sameSize);

  rememberWindow(*defaults, {"org.example.editor", "Editor", "Draft", std::nullopt});
  controller->loadWindows();
  settle();
  // The card's application opens in the picker from the listing after it.
  EXPECT_EQ(model().pickerExpanded.value(), std::set<pid_t>{50});
  EXPECT_EQ(model().window.value()->id, 7u);
  EXPECT_EQ(model().windowCaption.value(),
            "\u201CDraft\u201D isn\u2019t open. Using Editor\u2019s front window instead.");

  rememberWindow(*defaults, {"org.example.gone", "Gone App", "X", std::nullopt});
  controller->loadWindows();
  settle();
  EXPECT_FALSE(model().window.value());
  EXPECT_EQ(model().windowCaption.value(), "Gone App isn\u2019t open. Choose a window to record.");
}

TEST_F(LauncherControllerTest, ClicksElsewhereClose) {
  using Clicked = LauncherController::ClickedWindow;
  struct Case {
    const char* what;
    std::optional<Clicked> window;
    bool closes;
  };
  const std::vector<Case> cases = {
      {"the launcher", Clicked{true, 3, "Panel", false}, false},
      {"another window of ours", Clicked{false, 0, "Window", false}, true},
      {"a menu", Clicked{false, 0, "QMenu", false}, false},
      {"the tray", Clicked{false, 25, "StatusBarWindow", false}, false},
      {"the highlight's label", Clicked{false, 3, "Panel", true}, false},
      {"a window above level 100", Clicked{false, 101, "Tooltip", false}, false},
      {"no window", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    controller->show(std::nullopt, false);
    controller->handleLocalClick(c.window);
    EXPECT_EQ(controller->isShown(), !c.closes);
  }
  controller->show(std::nullopt, false);
  controller->handleOutsideClick();
  loop.runPending();
  EXPECT_FALSE(controller->isShown());
}

TEST_F(LauncherControllerTest, ReopeningAnOpenLauncherKeepsItsPageAndMeasuresOnce) {
  controller->show(std::nullopt, false);
  model().mode.set(CaptureMode::window);
  settle();
  model().actions.openPicker();
  controller->show(std::nullopt, false);
  EXPECT_EQ(model().page.value(), LauncherPage::picker);
  EXPECT_EQ(panel.presents, 1) << "no second fade-in";
  // The first measurement has not come back: no second one is started.
  const auto pending = jobs.size();
  controller->show(std::nullopt, false);
  EXPECT_EQ(jobs.size(), pending + 1) << "only the window listing";
  settle();
  controller->hide(false);
  controller->show(std::nullopt, false);
  EXPECT_EQ(model().page.value(), LauncherPage::main);
  EXPECT_EQ(panel.presents, 2);
}

TEST_F(LauncherControllerTest, AskingForTheMicrophoneRereadsAccessASecondLater) {
  services.microphoneGranted = false;
  controller->show(std::nullopt, false);
  EXPECT_EQ(model().microphoneAccess.value(), DeviceAccess::denied);
  model().actions.allowMicrophone();
  services.microphoneGranted = true;
  clock.advance(std::chrono::milliseconds(900));
  loop.runPending();
  EXPECT_EQ(model().microphoneAccess.value(), DeviceAccess::denied);
  clock.advance(std::chrono::milliseconds(100));
  loop.runPending();
  EXPECT_EQ(model().microphoneAccess.value(), DeviceAccess::granted);
}

TEST_F(LauncherControllerTest, AGrownPanelIsPushedUpAboveTheBottom) {
  controller->show(std::nullopt, false);
  panel.current.height = 880;
  panel.current.y = -20;
  panel.contentSizeChanged();
  EXPECT_EQ(panel.current.y, 6);
  controller->hide(false);
  panel.current.y = -20;
  panel.contentSizeChanged();
  EXPECT_EQ(panel.current.y, -20) << "a closed launcher is left alone";
}

TEST_F(LauncherControllerTest, SetupIsWatchedOnlyWhileTheOpenLauncherShowsIt) {
  services.agreed = false;
  controller->show(std::nullopt, false);
  EXPECT_EQ(model().gate.value(), LauncherGate::setupIncomplete);
  EXPECT_EQ(model().setupSteps.value().size(), 6u);
  EXPECT_EQ(services.setupObservers, 1);
  controller->setupStatusesChanged();
  loop.runPending();
  EXPECT_EQ(services.setupObservers, 1);
  controller->hide(false);
  EXPECT_EQ(services.setupObservers, 0);
  services.agreed = true;
  controller->show(std::nullopt, false);
  EXPECT_EQ(model().gate.value(), LauncherGate::ready);
  EXPECT_EQ(services.setupObservers, 0);
}

}  // namespace
}  // namespace quendix::launcher
