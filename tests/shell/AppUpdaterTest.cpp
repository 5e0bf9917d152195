#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/updates/fake/FakeUpdater.h"
#include "shell/AppUpdater.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Kind = AppUpdateStatus::Kind;

// Build 43, shown as 2.10.
UpdateItem item(bool critical = false, bool informationOnly = false) {
  UpdateItem made;
  made.version = "43";
  made.displayVersion = "2.10";
  made.critical = critical;
  made.informationOnly = informationOnly;
  return made;
}

class AppUpdaterTest : public ::testing::Test {
 protected:
  // Makes and starts the updater with this version and build.
  void launch(std::string version = "2.9", std::optional<std::string> build = "42",
              std::optional<std::string> feed = "https://updates.example.com/feed.json") {
    fake = nullptr;
    updater.reset();
    AppUpdaterPorts ports;
    ports.defaults = defaults.get();
    ports.makeUpdater = [this](const UpdateHost&, UpdateUserDriver& driver,
                               UpdaterDelegate& delegate) {
      auto made = std::make_unique<FakeUpdater>(driver, delegate);
      made->startFailure = startFailure;
      fake = made.get();
      return made;
    };
    ports.shortVersion = std::move(version);
    ports.buildNumber = std::move(build);
    ports.feedURL = std::move(feed);
    ports.isBusy = [this](bool overridePrompts) {
      overrideSeen = overridePrompts;
      return busyUntil && clock.now() < *busyUntil;
    };
    ports.secondsSinceLastInput = [this] { return idleSeconds; };
    ports.showUpdateWindow = [this] { ++windowsShown; };
    ports.showToast = [this](UpdateToast toast) { toasts.push_back(std::move(toast)); };
    launchedAt = clock.now();
    updater = std::make_unique<AppUpdater>(std::move(ports));
    updater->start();
  }
  // Moves the clock second by second, running what the timers posted.
  void advance(Clock::Duration step) {
    for (auto left = step; left > 0s; left -= std::min<Clock::Duration>(left, 1s)) {
      clock.advance(std::min<Clock::Duration>(left, 1s));
      loop.runPending();
    }
  }
  double sinceLaunch() const {
    return std::chrono::duration<double>(clock.now() - launchedAt).count();
  }
  // The framework has the update unpacked and hands over its install.
  void readyToInstall() {
    fake->delegate.didFindValidUpdate(item());
    fake->delegate.didDownloadUpdate(item());
    fake->delegate.willInstallUpdateOnQuit(item(), [this] { installedAt = sinceLaunch(); });
  }
  void busyFor(Clock::Duration d) { busyUntil = clock.now() + d; }

  test::LogCapture log;
  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::optional<UpdateError> startFailure;
  std::optional<Clock::TimePoint> busyUntil;
  bool overrideSeen = false;
  double idleSeconds = 600;
  int windowsShown = 0;
  std::vector<UpdateToast> toasts;
  Clock::TimePoint launchedAt;
  std::optional<double> installedAt;
  FakeUpdater* fake = nullptr;
  std::unique_ptr<AppUpdater> updater;
};

TEST_F(AppUpdaterTest, StartSwitchesOnAutomaticChecksAndDownloadsAndChecksInTheBackground) {
  launch();
  ASSERT_NE(fake, nullptr);
  EXPECT_TRUE(fake->started);
  EXPECT_TRUE(fake->automaticChecks);
  EXPECT_TRUE(fake->automaticDownloads);
  EXPECT_EQ(fake->backgroundChecks, 1);
  EXPECT_TRUE(log.contains("Updates: started (version 2.9, build 42)"));
  updater->start();
  EXPECT_EQ(fake->backgroundChecks, 1) << "started once";
}

TEST_F(AppUpdaterTest, AFrameworkThatDoesNotStartLeavesRecordingAllowed) {
  defaults->set(AppUpdater::kRequiredForBuildKey, "42");
  startFailure = UpdateError(4006, "The program is not in a folder it may change.");
  launch();
  EXPECT_EQ(updater->status.value().kind, Kind::unavailable);
  EXPECT_FALSE(updater->isUpdateRequired.value());
  EXPECT_TRUE(updater->allowsRecording());
  EXPECT_TRUE(log.contains(
      "Updates: the fake updater did not start: The program is not in a folder it may change."));
  EXPECT_EQ(defaults->stringForKey(AppUpdater::kRequiredForBuildKey), "42") << "the key is left";

  updater->handleServerRequiresUpdate();
  EXPECT_TRUE(updater->allowsRecording()) << "the service's demand is ignored without a framework";
  EXPECT_EQ(windowsShown, 0);
  updater->restartToUpdate();
  EXPECT_EQ(updater->status.value().kind, Kind::unavailable);
  EXPECT_EQ(windowsShown, 1);
}

TEST_F(AppUpdaterTest, TheRequiredMarkSurvivesARestartOfTheSameBuildOnly) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    std::optional<std::string> build;
    bool required;
  };
  const Case cases[] = {
      {"same build", "42", "42", true},
      {"newer build", "42", "43", false},
      {"nothing stored", std::nullopt, "42", false},
      {"no build number", "0", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults = UserDefaults::inMemory();
    if (c.stored) defaults->set(AppUpdater::kRequiredForBuildKey, *c.stored);
    launch("2.9", c.build);
    EXPECT_EQ(updater->isUpdateRequired.value(), c.required);
    EXPECT_EQ(updater->allowsRecording(), !c.required);
  }
  EXPECT_TRUE(
      log.contains("Updates: a newer version is waiting; recording is blocked until it installs"));
}

TEST_F(AppUpdaterTest, AnUpdateFoundWhileRecordingBlocksTheNextStartAndInstallsOnceNothingIsBusy) {
  launch();
  advance(400s);
  busyFor(100s);
  fake->delegate.didFindValidUpdate(item(true));
  EXPECT_TRUE(updater->isUpdateRequired.value());
  EXPECT_EQ(defaults->stringForKey(AppUpdater::kRequiredForBuildKey), "42");
  EXPECT_EQ(updater->status.value(), AppUpdateStatus::downloading());
  EXPECT_TRUE(log.contains("Updates: found 2.10 (build 43), critical"));
  EXPECT_TRUE(log.contains("Updates: build 42 is outdated; recording waits for the update"));

  EXPECT_FALSE(updater->allowsRecording());
  EXPECT_EQ(windowsShown, 1);
  EXPECT_TRUE(updater->installsRightAway.value());
  EXPECT_EQ(fake->userChecks, 0) << "a download is under way: no new check";
  EXPECT_TRUE(log.contains("Updates: recording blocked until the update installs"));

  fake->delegate.willInstallUpdateOnQuit(item(), [this] { installedAt = sinceLaunch(); });
  EXPECT_EQ(updater->status.value().kind, Kind::waitingForIdle) << "busy defers even when asked";
  EXPECT_TRUE(overrideSeen) << "asked right away: the upload prompts do not block";
  advance(100s);
  EXPECT_FALSE(installedAt) << "a busy moment holds for 10 s";
  advance(15s);
  ASSERT_TRUE(installedAt);
  EXPECT_GT(*installedAt, 500);
  EXPECT_LE(*installedAt, 515) << "the next 15 s poll installs";
  EXPECT_EQ(updater->status.value().kind, Kind::installing);
  EXPECT_TRUE(log.contains("Updates: installing and relaunching"));
}

TEST_F(AppUpdaterTest, TheGateChecksWhenNothingIsUnderWayAndPushesAReadyInstall) {
  defaults->set(AppUpdater::kRequiredForBuildKey, "42");
  launch();
  EXPECT_FALSE(updater->allowsRecording());
  EXPECT_EQ(fake->userChecks, 1);
  EXPECT_EQ(updater->status.value().kind, Kind::checking);
  EXPECT_FALSE(updater->allowsRecording());
  EXPECT_EQ(fake->userChecks, 1) << "a check is under way";

  fake->delegate.willInstallUpdateOnQuit(item(), [this] { installedAt = sinceLaunch(); });
  EXPECT_TRUE(installedAt) << "asked right away: no launch grace";
}

TEST_F(AppUpdaterTest, TheServicesDemandMarksTheBuildAndPushesTheUpdate) {
  launch();
  updater->handleServerRequiresUpdate();
  EXPECT_TRUE(updater->isUpdateRequired.value());
  EXPECT_TRUE(updater->installsRightAway.value());
  EXPECT_EQ(windowsShown, 1);
  EXPECT_EQ(fake->userChecks, 1);
  EXPECT_FALSE(updater->allowsRecording());
}

TEST_F(AppUpdaterTest, RestartToUpdateChecksWhateverTheStatusOrInstallsWhatIsReady) {
  launch();
  updater->checkNow();
  updater->restartToUpdate();
  EXPECT_EQ(windowsShown, 1);
  EXPECT_TRUE(updater->installsRightAway.value());
  EXPECT_EQ(fake->userChecks, 2) << "also while a check runs";
  EXPECT_FALSE(updater->isUpdateRequired.value()) << "asking is not a demand";

  readyToInstall();
  EXPECT_TRUE(installedAt) << "asked: no launch grace";
}

TEST_F(AppUpdaterTest, WhenAReadyUpdateInstalls) {
  struct Case {
    const char* name;
    Clock::Duration readyAfterLaunch;
    double idle;
    std::optional<Clock::Duration> busy;
    bool askedRightAway;
    double installsAt;  // seconds after launch
    bool notice;
  };
  const Case cases[] = {
      {"idle after the grace period", 400s, 600, {}, false, 400, false},
      {"inside the grace period", 120s, 600, {}, false, 300, false},
      {"asked inside the grace period", 120s, 600, {}, true, 120, false},
      {"input 30 s ago", 400s, 30, {}, false, 408, true},
      {"input exactly 120 s ago", 400s, 120, {}, false, 400, false},
      {"busy for 20 s", 400s, 600, 20s, false, 430, false},
      {"busy for 20 s, asked", 400s, 600, 20s, true, 430, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    toasts.clear();
    installedAt.reset();
    busyUntil.reset();
    idleSeconds = c.idle;
    launch();
    advance(c.readyAfterLaunch);
    if (c.askedRightAway) updater->installNow();
    if (c.busy) busyFor(*c.busy);
    readyToInstall();
    if (c.installsAt > sinceLaunch()) {
      EXPECT_EQ(updater->status.value().kind, Kind::waitingForIdle);
      EXPECT_FALSE(installedAt);
    }
    advance(200s);
    ASSERT_TRUE(installedAt);
    EXPECT_DOUBLE_EQ(*installedAt, c.installsAt);
    EXPECT_EQ(toasts.size(), c.notice ? 1u : 0u);
  }
  EXPECT_TRUE(log.contains("Updates: ready; waiting out the launch grace period"));
  EXPECT_TRUE(log.contains("Updates: ready; waiting for the recording or upload to finish"));
  EXPECT_TRUE(
      log.contains("Updates: the user is at the computer; restarting in 8 s unless postponed"));
}

TEST_F(AppUpdaterTest, LaterHoldsTheInstallForAnHour) {
  idleSeconds = 30;
  launch();
  advance(400s);
  readyToInstall();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].title, "Quendix restarts in a few seconds to install an update.");
  EXPECT_EQ(toasts[0].style, UpdateToast::Style::neutral);
  EXPECT_EQ(toasts[0].actionTitle, "Later");
  advance(3s);
  toasts[0].action();
  EXPECT_TRUE(log.contains("Updates: restart postponed for an hour (still installs on quit)"));
  advance(3599s);
  EXPECT_FALSE(installedAt);
  EXPECT_EQ(toasts.size(), 1u);

  // Still at the computer after the hour: a new notice, then the install.
  advance(15s);
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_FALSE(installedAt);
  advance(8s);
  ASSERT_TRUE(installedAt);
  EXPECT_GE(*installedAt, 400 + 3603 + 8);
  EXPECT_LE(*installedAt, 400 + 3603 + 15 + 8);
}

TEST_F(AppUpdaterTest, LaterThenAnIdleComputerInstallsWithoutANotice) {
  idleSeconds = 30;
  launch();
  advance(400s);
  readyToInstall();
  toasts[0].action();
  idleSeconds = 600;
  advance(3599s);
  EXPECT_FALSE(installedAt);
  advance(16s);
  ASSERT_TRUE(installedAt);
  EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(AppUpdaterTest, InstallNowForgetsTheLastBusyMoment) {
  launch();
  advance(400s);
  busyFor(2s);
  readyToInstall();
  advance(3s);
  updater->tryPendingInstall();
  EXPECT_FALSE(installedAt) << "within 10 s of the busy moment";
  updater->installNow();
  ASSERT_TRUE(installedAt);
  EXPECT_DOUBLE_EQ(*installedAt, 403);
}

TEST_F(AppUpdaterTest, AFailureRetriesEveryMinuteOnlyWhileRequired) {
  struct Case {
    const char* name;
    bool required;
    int code;
    bool failed;
    int checksAfterThreeMinutes;
  };
  const Case cases[] = {
      {"required", true, 3001, true, 3},
      {"not required", false, 3001, true, 0},
      {"no update", true, 1001, false, 0},
      {"install cancelled", true, 4007, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults = UserDefaults::inMemory();
    launch();
    if (c.required) fake->delegate.didFindValidUpdate(item());
    const auto before = updater->status.value();
    fake->delegate.didAbort(UpdateError(c.code, "The feed's signature does not match."));
    if (c.failed) {
      EXPECT_EQ(updater->status.value(),
                AppUpdateStatus::failed("The feed's signature does not match."));
    } else {
      EXPECT_EQ(updater->status.value(), before);
    }
    advance(59s);
    EXPECT_EQ(fake->userChecks, 0);
    for (int minute = 0; minute < 3; ++minute) {
      advance(1s);
      if (c.failed && c.required) {
        EXPECT_EQ(updater->status.value().kind, Kind::checking);
        fake->delegate.didAbort(UpdateError(c.code, "The feed's signature does not match."));
      }
      advance(59s);
    }
    EXPECT_EQ(fake->userChecks, c.checksAfterThreeMinutes);
  }
  EXPECT_TRUE(
      log.contains("Updates: com.quendix.updates 3001: The feed's signature does not match."));
  EXPECT_FALSE(log.contains("Updates: com.quendix.updates 1001"));
}

TEST_F(AppUpdaterTest, AFailureDropsTheReadyInstall) {
  launch();
  advance(100s);
  readyToInstall();
  fake->delegate.didAbort(UpdateError(4005, "The new version could not be switched in."));
  advance(400s);
  EXPECT_FALSE(installedAt);
  updater->installNow();
  EXPECT_FALSE(installedAt);
}

TEST_F(AppUpdaterTest, NoUpdateClearsTheMarkAndTheRequest) {
  defaults->set(AppUpdater::kRequiredForBuildKey, "42");
  launch();
  updater->checkNow();
  updater->installNow();
  fake->delegate.didNotFindUpdate(UpdateError(1001, "You're up to date."));
  EXPECT_FALSE(updater->isUpdateRequired.value());
  EXPECT_FALSE(updater->installsRightAway.value());
  EXPECT_FALSE(defaults->stringForKey(AppUpdater::kRequiredForBuildKey));
  EXPECT_EQ(updater->status.value().kind, Kind::upToDate);
  EXPECT_TRUE(updater->allowsRecording());
}

TEST_F(AppUpdaterTest, AnInformationOnlyItemDoesNotMarkTheBuild) {
  launch();
  fake->delegate.didFindValidUpdate(item(false, true));
  EXPECT_FALSE(updater->isUpdateRequired.value());
  UpdateChoice answer = UpdateChoice::skip;
  fake->driver.showUpdateFound(item(false, true), false,
                               [&](UpdateChoice choice) { answer = choice; });
  EXPECT_EQ(answer, UpdateChoice::dismiss);
  fake->driver.showUpdateFound(item(), false, [&](UpdateChoice choice) { answer = choice; });
  EXPECT_EQ(answer, UpdateChoice::install);
}

TEST_F(AppUpdaterTest, ShowsTheUpdatedToastTwoSecondsAfterAStartOnANewerVersion) {
  struct Case {
    const char* name;
    std::optional<std::string> lastRun;
    std::string running;
    bool toast;
  };
  const Case cases[] = {
      {"2.9 to 2.10", "2.9", "2.10", true},
      {"first launch", std::nullopt, "2.10", false},
      {"same version", "2.10", "2.10", false},
      {"older version", "2.11", "2.10", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults = UserDefaults::inMemory();
    toasts.clear();
    if (c.lastRun) defaults->set(AppUpdater::kLastRunVersionKey, *c.lastRun);
    launch(c.running);
    EXPECT_EQ(defaults->stringForKey(AppUpdater::kLastRunVersionKey), c.running);
    advance(1999ms);
    EXPECT_TRUE(toasts.empty());
    advance(1ms);
    ASSERT_EQ(toasts.size(), c.toast ? 1u : 0u);
    if (c.toast) {
      EXPECT_EQ(toasts[0].title, "Quendix was updated to 2.10");
      EXPECT_EQ(toasts[0].style, UpdateToast::Style::success);
      EXPECT_FALSE(toasts[0].actionTitle);
    }
  }
  EXPECT_TRUE(log.contains("Updates: updated from 2.9 to 2.10"));
}

TEST_F(AppUpdaterTest, TheFeedAddressCarriesThisVersion) {
  struct Case {
    std::optional<std::string> feed;
    std::string version;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"https://u.example.com/feed.json", "2.10", "https://u.example.com/feed.json?version=2.10"},
      {"https://u.example.com/feed?version=1.0&channel=beta&version=0.9#top", "2.10",
       "https://u.example.com/feed?channel=beta&version=2.10#top"},
      {"https://u.example.com/feed?channel=beta", "2.10 beta",
       "https://u.example.com/feed?channel=beta&version=2.10%20beta"},
      {"https://u.example.com/feed?version=1.0", "", "https://u.example.com/feed?version=1.0"},
      {"not an address", "2.10", "not an address"},
      {std::nullopt, "2.10", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feed.value_or("(none)"));
    launch(c.version, "42", c.feed);
    EXPECT_EQ(updater->feedURL(), c.expected);
    EXPECT_EQ(fake->delegate.feedURLString(), c.expected);
  }
}

TEST_F(AppUpdaterTest, TheDriverTurnsDownloadBytesIntoAFractionCappedAtOne) {
  launch();
  auto& driver = fake->driver;
  driver.showDownloadInitiated([] {});
  EXPECT_EQ(updater->status.value(), AppUpdateStatus::downloading());
  driver.showDownloadDidReceiveData(500);
  EXPECT_EQ(updater->status.value(), AppUpdateStatus::downloading()) << "no length announced";

  driver.showDownloadDidReceiveExpectedContentLength(1000);
  driver.showDownloadDidReceiveData(250);
  EXPECT_EQ(updater->status.value(), AppUpdateStatus::downloading(0.25)) << "the count restarts";
  driver.showDownloadDidReceiveData(1000);
  EXPECT_EQ(updater->status.value(), AppUpdateStatus::downloading(1.0));

  driver.showDownloadInitiated([] {});
  EXPECT_EQ(updater->status.value(), AppUpdateStatus::downloading());
  driver.showDownloadDidReceiveData(300);
  EXPECT_EQ(updater->status.value(), AppUpdateStatus::downloading())
      << "a new download forgets the length";
  driver.showDownloadDidReceiveExpectedContentLength(400);
  driver.showDownloadDidReceiveData(100);
  EXPECT_EQ(updater->status.value(), AppUpdateStatus::downloading(0.25));
}

TEST_F(AppUpdaterTest, TheDriverHandsTheReadyInstallToThePolicy) {
  launch();
  advance(400s);
  bool permitted = false;
  fake->driver.showUpdatePermissionRequest(
      [&](bool checks, bool profile) { permitted = checks && !profile; });
  EXPECT_TRUE(permitted);

  busyFor(5s);
  std::optional<UpdateChoice> reply;
  fake->driver.showReadyToInstallAndRelaunch([&](UpdateChoice c) { reply = c; });
  EXPECT_FALSE(reply) << "the policy waits while busy";
  EXPECT_TRUE(updater->hasPendingInstall());
  advance(15s);
  EXPECT_EQ(reply, UpdateChoice::install);

  defaults->set(AppUpdater::kRequiredForBuildKey, "42");
  updater->setRequired(true);
  bool acknowledged = false;
  fake->driver.showUpdateNotFound(UpdateError(1001, "You're up to date."),
                                  [&] { acknowledged = true; });
  EXPECT_TRUE(acknowledged);
  EXPECT_FALSE(updater->isUpdateRequired.value());
  EXPECT_EQ(updater->status.value().kind, Kind::upToDate);
  EXPECT_FALSE(defaults->stringForKey(AppUpdater::kRequiredForBuildKey));
}

TEST_F(AppUpdaterTest, APostponedRelaunchWaitsOnlyWhileBusy) {
  launch();
  EXPECT_FALSE(fake->delegate.shouldPostponeRelaunch(item(), [] {}));
  advance(400s);
  busyFor(5s);
  bool resumed = false;
  EXPECT_TRUE(fake->delegate.shouldPostponeRelaunch(item(), [&] { resumed = true; }));
  EXPECT_FALSE(resumed);
  advance(15s);
  EXPECT_TRUE(resumed);
}

}  // namespace
}  // namespace quendix
