#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "shell/AppDelegate.h"
#include "shell/AppShell.h"
#include "shell/AppStateModel.h"
#include "shell/QuitDecision.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Lifecycle = RecordingState::LifecycleState;

// The whole start-up on fakes: each step and surface writes its name and
// the virtual time since launch into one trace.
class AppStartupTest : public ::testing::Test {
 protected:
  std::function<void()> step(std::string name) {
    return [this, name] { record(name); };
  }
  void record(const std::string& name) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start);
    trace.push_back(name + "@" + std::to_string(ms.count()));
  }
  // In 100 ms steps, so that main-queue blocks posted by a timer run at
  // that timer's time.
  void advance(Clock::Duration span) {
    for (Clock::Duration done{}; done < span; done += 100ms) {
      clock.advance(100ms);
      loop.runPending();
    }
  }

  AppDelegate::Steps steps() {
    AppDelegate::Steps s;
    s.recoverStaleRecordingState = step("recoverState");
    s.recoverTempDirectories = step("recoverTemp");
    s.purgeExpiredUploads = step("purge");
    s.createWorkspaceTargetStore = step("workspace");
    s.installMainMenu = step("menu");
    s.isSignedIn = [this] { return signedIn; };
    s.userId = [this] { return signedIn ? std::optional<std::string>("u1") : std::nullopt; };
    s.attachPendingAgreement = [this](const std::optional<std::string>& id) {
      record("agreement:" + id.value_or("-"));
    };
    s.refreshCurrentUserTeam = step("team");
    s.startStateModel = [this] {
      record("stateModel");
      model.start();
      model.refreshAuth();
      model.refreshPermissions();
    };
    s.installStatusItem = step("statusItem");
    s.loadRecordingDevices = step("devices");
    s.reloadHotKeys = step("hotKeys");
    s.startUpdater = step("updater");
    s.notifications = &notifications;
    s.hasRequiredPermissions = [this] { return permissionsGranted; };
    s.recheckPermissions = [this] {
      record("recheck");
      permissionsGranted = true;
      model.refreshPermissions();
    };
    s.updateUIAfterPermissionsGranted = step("permissionsGrantedUI");
    s.finishLaunching = [this] { shell.finishLaunching(); };
    s.lifecycle = [this] { return lifecycle; };
    s.clearRecentRecordings = step("clearRecent");
    s.hideAllRecordingOverlays = step("hideOverlays");
    s.resetCountdown = step("resetCountdown");
    s.cancelCountdown = step("cancelCountdown");
    s.hideNotes = step("hideNotes");
    s.hideUploadCards = step("hideCards");
    s.tearDownRecordingBar = step("tearDownBar");
    return s;
  }

  AppStateModel::Services modelServices() {
    AppStateModel::Services s;
    s.isSignedIn = [this] { return signedIn; };
    s.userId = [this] { return signedIn ? std::optional<std::string>("u1") : std::nullopt; };
    s.hasAgreedToRecording = [](const std::optional<std::string>& id) { return id.has_value(); };
    s.hasRequiredPermissions = [this] { return permissionsGranted; };
    return s;
  }

  AppShell::Surfaces surfaces() {
    AppShell::Surfaces s;
    s.consumeReopenAfterRelaunch = [this] { return std::exchange(reopenSetup, false); };
    s.showSetup = step("setup");
    s.showTour = [this](std::function<void()> onClose) {
      record("tour");
      closeTour = std::move(onClose);
    };
    s.showLauncher = step("launcher");
    s.showNeutralToast = [this](const std::string& title, const std::optional<std::string>& message,
                                const std::optional<std::string>& actionTitle,
                                std::function<void()>) {
      record("toast:" + title + "/" + actionTitle.value_or(""));
      toastMessage = message.value_or("");
    };
    s.resumeStoredUploads = step("uploads");
    s.shortcutDefaultsMigratedThisLaunch = [this] { return migrated; };
    return s;
  }

  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  Clock::TimePoint start = clock.now();
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  NotificationCenter notifications;
  design::RecordingAnnouncer announcer;
  std::vector<std::string> trace;
  std::string toastMessage;
  bool signedIn = true;
  bool permissionsGranted = false;
  bool reopenSetup = false;
  bool migrated = false;
  Lifecycle lifecycle = Lifecycle::idle;
  std::function<void()> closeTour;

  AppStateModel model{modelServices(), announcer};
  QuitDecision quit{QuitDecision::Ports{}};
  AppShell shell{model, *defaults, quit, surfaces()};
  AppDelegate delegate{*defaults, steps()};
};

TEST_F(AppStartupTest, LaunchRunsItsStepsInOrderThenTheFirstWindowAndTheUploads) {
  defaults->set("tour.seenVersion", std::int64_t{1});
  defaults->set("defaultProjectId", "p1");
  delegate.didFinishLaunching();
  advance(2s);

  const std::vector<std::string> expected = {
      "recoverState@0", "recoverTemp@0", "purge@0",
      "workspace@0",    "menu@0",        "agreement:u1@0",
      "team@0",         "stateModel@0",  "statusItem@0",
      "devices@0",      "hotKeys@0",     "updater@0",
      "recheck@500",    "permissionsGrantedUI@500",
      "launcher@800",   "uploads@1800"};
  EXPECT_EQ(trace, expected);
  EXPECT_FALSE(defaults->object("defaultProjectId").has_value());
  EXPECT_EQ(defaults->integerForKey("countDownTimer"), 3);
  EXPECT_TRUE(delegate.wasSignedIn());
}

TEST_F(AppStartupTest, FirstWindowFollowsSetupAndTour) {
  struct Case {
    const char* name;
    bool signedIn;
    bool reopenSetup;
    int tourSeen;
    bool migrated;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"signed out: setup, no uploads", false, false, 1, true,
       {"setup@800", "toast:Shortcuts changed/Show@800"}},
      {"setup reopens after a relaunch", true, true, 1, false, {"setup@800"}},
      {"tour not seen: uploads, no toast yet", true, false, 0, true, {"tour@800", "uploads@1800"}},
      {"tour seen: launcher and toast at once", true, false, 1, true,
       {"launcher@800", "toast:Shortcuts changed/Show@800", "uploads@1800"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    signedIn = c.signedIn;
    reopenSetup = c.reopenSetup;
    migrated = c.migrated;
    permissionsGranted = true;
    defaults->set("tour.seenVersion", std::int64_t{c.tourSeen});
    AppDelegate launch(*defaults, steps());
    start = clock.now();
    trace.clear();
    launch.didFinishLaunching();
    advance(3s);
    std::vector<std::string> windows;
    for (const auto& t : trace)
      if (t.find("@0") == std::string::npos && t.rfind("recheck", 0) != 0) windows.push_back(t);
    EXPECT_EQ(windows, c.expected);
  }
}

TEST_F(AppStartupTest, ClosingTheTourOpensTheLauncherThenTheToast) {
  migrated = true;
  permissionsGranted = true;
  model.start();
  loop.runPending();
  shell.finishLaunching();
  ASSERT_TRUE(closeTour);
  trace.clear();
  closeTour();
  EXPECT_EQ(trace, (std::vector<std::string>{"launcher@0", "toast:Shortcuts changed/Show@0"}));
  EXPECT_EQ(toastMessage, "Quendix now uses Alt+Shift shortcuts, like Alt+Shift+R to record.");
}

TEST_F(AppStartupTest, CountdownSettingIsRepairedToAnOfferedLength) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {{4, 5}, {7, 10}, {-2, 5}, {6, 10},
                                                         {0, 0}, {3, 3},  {10, 10}};
  for (const auto& [stored, repaired] : cases) {
    auto store = UserDefaults::inMemory();
    store->set("countDownTimer", stored);
    AppDelegate::registerDefaults(*store);
    EXPECT_EQ(store->integerForKey("countDownTimer"), repaired) << stored;
  }
}

TEST_F(AppStartupTest, SignOutClosesSurfacesButKeepsARunningRecordingsBar) {
  struct Case {
    Lifecycle lifecycle;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {Lifecycle::idle,
       {"clearRecent@0", "hideOverlays@0", "resetCountdown@0", "hideNotes@0", "hideCards@0",
        "tearDownBar@0"}},
      {Lifecycle::countdown,
       {"clearRecent@0", "hideOverlays@0", "cancelCountdown@0", "resetCountdown@0",
        "hideNotes@0", "hideCards@0", "tearDownBar@0"}},
      {Lifecycle::recording,
       {"clearRecent@0", "hideOverlays@0", "resetCountdown@0", "hideNotes@0", "hideCards@0"}},
  };
  for (const auto& c : cases) {
    lifecycle = c.lifecycle;
    AppDelegate d(*defaults, steps());
    signedIn = true;
    d.didFinishLaunching();
    trace.clear();
    start = clock.now();
    signedIn = false;
    notifications.post(AppDelegate::kAuthStateChanged);
    loop.runPending();
    EXPECT_EQ(trace, c.expected);
    // A repeated sign-out changes nothing; a sign-in only records the state.
    trace.clear();
    notifications.post(AppDelegate::kAuthStateChanged);
    signedIn = true;
    notifications.post(AppDelegate::kAuthStateChanged);
    loop.runPending();
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(d.wasSignedIn());
    advance(2s);
  }
}

TEST_F(AppStartupTest, NewRecordingOpensTheLauncherOnlyWhenIdleOrUploading) {
  permissionsGranted = true;
  model.refreshAuth();
  model.refreshPermissions();
  loop.runPending();
  ASSERT_TRUE(model.isSetupComplete());
  using Activity = AppStateModel::Activity;
  using Kind = Activity::Kind;
  const std::pair<Activity, bool> cases[] = {
      {Activity::of(Kind::idle), true},          {Activity::uploading(0.5), true},
      {Activity::countdown(std::nullopt), false}, {Activity::countdown(2), false},
      {Activity::of(Kind::recording), false},    {Activity::of(Kind::paused), false},
      {Activity::of(Kind::saving), false}};
  for (const auto& [activity, opens] : cases) {
    trace.clear();
    model.activity.set(activity);
    shell.newRecording();
    EXPECT_EQ(trace.size(), opens ? 1u : 0u) << static_cast<int>(activity.kind);
  }
  signedIn = false;
  model.refreshAuth();
  model.activity.set(Activity::of(Kind::idle));
  trace.clear();
  shell.newRecording();
  EXPECT_EQ(trace, (std::vector<std::string>{"setup@0"}));
}

TEST_F(AppStartupTest, ALaunchWithNoLinkOpensTheLauncherUnlessAWindowIsOnScreen) {
  permissionsGranted = true;
  model.refreshAuth();
  model.refreshPermissions();
  loop.runPending();
  trace.clear();
  shell.reopen(/*hasVisibleWindows=*/true);
  EXPECT_TRUE(trace.empty());
  shell.reopen(/*hasVisibleWindows=*/false);
  EXPECT_EQ(trace, (std::vector<std::string>{"launcher@0"}));
}

// The facade's other flows, each on the same fakes.
class AppShellFlowsTest : public AppStartupTest {
 protected:
  AppShell::Surfaces flowSurfaces() {
    AppShell::Surfaces s = surfaces();
    s.isSetupVisible = [this] { return setupVisible; };
    s.bringSetupForward = step("setupForward");
    s.showSignInWindow = step("signInWindow");
    s.closeSignInWindow = step("closeSignIn");
    s.beginSwitchAccountSignIn = step("browserSwitch");
    s.storedEmail = [] { return std::optional<std::string>("kept@example.com"); };
    s.attachPendingAgreement = step("agreement");
    s.refreshCurrentUserTeam = step("team");
    s.showSuccessToast = [this](const std::string& title) { record("success:" + title); };
    s.resumeStoredUploadsAfterSignIn = step("resumeAfterSignIn");
    s.livePhase = [this] { return phase; };
    s.pauseRecording = step("pause");
    s.resumeRecording = step("resume");
    s.recordingBarHasPanel = [this] { return barPanel; };
    s.isRecordingBarHiddenByUser = [this] { return barHidden; };
    s.setRecordingBarHiddenByUser = [this](bool hidden) { barHidden = hidden; };
    s.orderRecordingBarFront = step("barFront");
    s.orderRecordingBarOut = step("barOut");
    s.confirmDeletePending = [this] {
      record("askDelete");
      return answerDelete;
    };
    s.removePending = [this](const std::string& id) { record("remove:" + id); };
    return s;
  }
  std::vector<std::string> flow(const std::function<void(AppShell&)>& action) {
    AppShell facade(model, *defaults, quit, flowSurfaces());
    model.start();
    model.refreshAuth();
    model.refreshPermissions();
    loop.runPending();
    trace.clear();
    action(facade);
    std::vector<std::string> names;
    for (const auto& t : trace) names.push_back(t.substr(0, t.rfind('@')));
    return names;
  }
  using Names = std::vector<std::string>;

  bool setupVisible = false;
  std::optional<RecordingSession::Phase> phase;
  bool barPanel = true;
  bool barHidden = false;
  bool answerDelete = false;
};

TEST_F(AppShellFlowsTest, SignInOpensTheRightWindows) {
  permissionsGranted = true;
  setupVisible = true;
  EXPECT_EQ(flow([](AppShell& s) { s.signIn(false); }), Names{"setupForward"});
  EXPECT_EQ(flow([](AppShell& s) { s.signIn(true); }), (Names{"signInWindow", "browserSwitch"}));
  setupVisible = false;
  EXPECT_EQ(flow([](AppShell& s) { s.signIn(false); }), Names{"signInWindow"});
}

TEST_F(AppShellFlowsTest, AfterSignInTheNextWindowAndTheUploadsFollowTheOrigin) {
  using Origin = AppShell::SignInOrigin;
  permissionsGranted = true;
  const Names signedInSteps = {"agreement", "team", "success:Signed in as kept@example.com",
                               "closeSignIn"};
  auto with = [&](Names tail) {
    Names all = signedInSteps;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  EXPECT_EQ(flow([](AppShell& s) { s.didSignIn(Origin::standalone); }),
            with({"launcher", "resumeAfterSignIn"}));
  EXPECT_EQ(flow([](AppShell& s) { s.didSignIn(Origin::settings); }), with({"resumeAfterSignIn"}));
  permissionsGranted = false;
  EXPECT_EQ(flow([](AppShell& s) { s.didSignIn(Origin::standalone); }), with({"setup"}));
  EXPECT_EQ(flow([](AppShell& s) { s.didSignIn(Origin::setup); }), with({}));
}

TEST_F(AppShellFlowsTest, RecordingActionsFollowThePhaseAndTheBar) {
  using Phase = RecordingSession::Phase;
  phase = Phase::paused;
  EXPECT_EQ(flow([](AppShell& s) { s.pauseOrResume(); }), Names{"resume"});
  phase = Phase::recording;
  EXPECT_EQ(flow([](AppShell& s) { s.pauseOrResume(); }), Names{"pause"});
  phase.reset();
  EXPECT_EQ(flow([](AppShell& s) { s.pauseOrResume(); }), Names{"pause"});

  EXPECT_EQ(flow([](AppShell& s) { s.toggleRecordingBar(); }), Names{"barOut"});
  EXPECT_TRUE(barHidden);
  EXPECT_EQ(flow([](AppShell& s) { s.toggleRecordingBar(); }), Names{"barFront"});
  EXPECT_FALSE(barHidden);
  barPanel = false;
  EXPECT_EQ(flow([](AppShell& s) { s.toggleRecordingBar(); }), Names{});
}

TEST_F(AppShellFlowsTest, AKeptRecordingIsDeletedOnlyOnDelete) {
  AppStateModel::PendingRecording kept;
  kept.id = "rec-9";
  EXPECT_EQ(flow([&](AppShell& s) { s.confirmDeletePending(kept); }), Names{"askDelete"});
  answerDelete = true;
  EXPECT_EQ(flow([&](AppShell& s) { s.confirmDeletePending(kept); }),
            (Names{"askDelete", "remove:rec-9"}));
}

}  // namespace
}  // namespace quendix
