#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "shell/AppUpdater.h"
#include "shell/ShellUpdateBridge.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using In = AppUpdateStatus::Kind;
using Out = ShellUpdateStatus::Kind;
using Progress = UpdateWindowPresentation::Progress;

class ShellUpdateBridgeTest : public ::testing::Test {
 protected:
  ShellUpdateBridgeTest() {
    AppUpdaterPorts ports;
    ports.defaults = defaults.get();
    ports.shortVersion = "2.9";
    ports.buildNumber = "42";
    updater = std::make_unique<AppUpdater>(std::move(ports));
  }

  VirtualClock clock;
  ScopedClock scoped{clock};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::unique_ptr<AppUpdater> updater;
};

TEST_F(ShellUpdateBridgeTest, CondensesEveryUpdaterStatus) {
  const Clock::WallTime checked = clock.wallNow() - 5min;
  struct Case {
    AppUpdateStatus in;
    std::optional<Clock::WallTime> lastChecked;
    bool rightAway;
    ShellUpdateStatus out;
  };
  const std::vector<Case> cases = {
      {AppUpdateStatus::downloading(0.25), {}, false, ShellUpdateStatus::downloading(0.25)},
      {AppUpdateStatus::downloading(), {}, false, ShellUpdateStatus::downloading(std::nullopt)},
      {AppUpdateStatus::failed("offline"), {}, false, ShellUpdateStatus::of(Out::failed)},
      {AppUpdateStatus::of(In::idle), {}, false, ShellUpdateStatus::of(Out::unknown)},
      {AppUpdateStatus::of(In::idle), checked, false, ShellUpdateStatus::upToDate(checked)},
      {AppUpdateStatus::of(In::checking), checked, false, ShellUpdateStatus::of(Out::checking)},
      {AppUpdateStatus::of(In::upToDate), checked, false, ShellUpdateStatus::upToDate(checked)},
      {AppUpdateStatus::of(In::preparing), {}, false, ShellUpdateStatus::of(Out::installing)},
      {AppUpdateStatus::of(In::waitingForIdle),
       {},
       false,
       ShellUpdateStatus::readyToRestart(false)},
      {AppUpdateStatus::of(In::waitingForIdle), {}, true, ShellUpdateStatus::readyToRestart(true)},
      {AppUpdateStatus::of(In::installing), {}, true, ShellUpdateStatus::of(Out::installing)},
      {AppUpdateStatus::of(In::unavailable), {}, false, ShellUpdateStatus::of(Out::unavailable)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.in.kind));
    EXPECT_EQ(ShellUpdateBridge::condensed(c.in, c.lastChecked, c.rightAway), c.out);
  }
  EXPECT_NE(ShellUpdateStatus::upToDate(checked), ShellUpdateStatus::upToDate(checked + 1s))
      << "up to date compares the check times";
}

TEST_F(ShellUpdateBridgeTest, ReportsUnknownUntilAnUpToDateAnswerThenIdleIsUpToDateWithItsTime) {
  ShellUpdateBridge bridge(*updater);
  EXPECT_EQ(bridge.status.value(), ShellUpdateStatus::of(Out::unknown));
  EXPECT_EQ(bridge.lastChecked(), std::nullopt);

  updater->status.set(AppUpdateStatus::of(In::checking));
  EXPECT_EQ(bridge.status.value(), ShellUpdateStatus::of(Out::checking));

  clock.advance(30s);
  const Clock::WallTime answeredAt = clock.wallNow();
  updater->status.set(AppUpdateStatus::of(In::upToDate));
  EXPECT_EQ(bridge.status.value(), ShellUpdateStatus::upToDate(answeredAt));

  clock.advance(60s);
  updater->status.set(AppUpdateStatus::of(In::idle));
  EXPECT_EQ(bridge.status.value(), ShellUpdateStatus::upToDate(answeredAt))
      << "an idle updater keeps the time of the last answer";
  EXPECT_EQ(bridge.lastChecked(), answeredAt);
}

TEST_F(ShellUpdateBridgeTest, FollowsTheRequiredMarkAndTheUrgencyOfAWaitingInstall) {
  ShellUpdateBridge bridge(*updater);
  std::vector<ShellUpdateStatus> seen;
  auto watch =
      bridge.status.subscribeToChanges([&](const ShellUpdateStatus& s) { seen.push_back(s); });

  updater->status.set(AppUpdateStatus::of(In::waitingForIdle));
  EXPECT_EQ(bridge.status.value(), ShellUpdateStatus::readyToRestart(false));
  EXPECT_FALSE(bridge.isUpdateRequired.value());

  updater->installsRightAway.set(true);
  EXPECT_EQ(bridge.status.value(), ShellUpdateStatus::readyToRestart(true))
      << "a change of the urgency alone re-derives the status";

  updater->isUpdateRequired.set(true);
  EXPECT_TRUE(bridge.isUpdateRequired.value());
  EXPECT_EQ(seen.size(), 3u) << "each of the three delivers";
}

TEST_F(ShellUpdateBridgeTest, TheBridgeMayGoBeforeTheUpdater) {
  { ShellUpdateBridge bridge(*updater); }
  updater->status.set(AppUpdateStatus::of(In::checking));
  updater->isUpdateRequired.set(true);
}

TEST(UpdateWindowPresentationTest, TitleMessageProgressAndButtonsPerStatus) {
  const std::string required =
      "This version of Quendix is no longer supported. You can record again once the update is "
      "installed. Uploads keep going.";
  struct Case {
    AppUpdateStatus status;
    bool required;
    std::string title;
    std::string message;
    Progress progress;
    double fraction;
    bool tryAgain;
  };
  const std::vector<Case> cases = {
      {AppUpdateStatus::of(In::idle), false, "Updates", "Checking for updates…", Progress::none, 0,
       false},
      {AppUpdateStatus::of(In::checking), false, "Updates", "Checking for updates…",
       Progress::spinner, 0, false},
      {AppUpdateStatus::downloading(0.4), false, "Updates", "Downloading the update…",
       Progress::bar, 0.4, false},
      {AppUpdateStatus::downloading(), true, "Quendix needs to update",
       required + "\n\nDownloading the update…", Progress::spinner, 0, false},
      {AppUpdateStatus::of(In::upToDate), false, "Updates", "You have the latest version (2.9).",
       Progress::none, 0, false},
      {AppUpdateStatus::of(In::preparing), false, "Updates", "Getting the update ready…",
       Progress::spinner, 0, false},
      {AppUpdateStatus::of(In::waitingForIdle), false, "Updates",
       "The update is ready. Quendix restarts to install it when your recording has finished "
       "uploading.",
       Progress::spinner, 0, false},
      {AppUpdateStatus::of(In::installing), true, "Quendix needs to update",
       required + "\n\nInstalling. Quendix restarts in a moment.", Progress::spinner, 0, false},
      {AppUpdateStatus::of(In::unavailable), false, "Updates",
       "This build of Quendix doesn’t update itself.", Progress::none, 0, false},
      {AppUpdateStatus::failed("The host could not be reached."), false, "Updates",
       "Quendix couldn’t update. Check your internet connection.\nThe host could not be reached.",
       Progress::none, 0, true},
      {AppUpdateStatus::failed("The host could not be reached."), true, "Quendix needs to update",
       required +
           "\n\nQuendix couldn’t update. Check your internet connection.\nThe host could not be "
           "reached.\nQuendix tries again every minute.",
       Progress::none, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto shown = updateWindowPresentation(c.status, c.required, "2.9");
    EXPECT_EQ(shown.title, c.title);
    EXPECT_EQ(shown.message, c.message);
    EXPECT_EQ(shown.progress, c.progress);
    EXPECT_DOUBLE_EQ(shown.fraction, c.fraction);
    EXPECT_EQ(shown.showsTryAgain, c.tryAgain);
  }
}

TEST(UpdateWindowPresentationTest, TheBarNeverRunsPastItsEnds) {
  EXPECT_DOUBLE_EQ(
      updateWindowPresentation(AppUpdateStatus::downloading(1.7), false, "2.9").fraction, 1.0);
  EXPECT_DOUBLE_EQ(
      updateWindowPresentation(AppUpdateStatus::downloading(-0.2), false, "2.9").fraction, 0.0);
}

}  // namespace
}  // namespace quendix
