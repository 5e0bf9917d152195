#include <gtest/gtest.h>

#include <memory>

#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "settings/ShellUpdatesService.h"
#include "shell/AppUpdater.h"
#include "shell/ShellUpdateBridge.h"

namespace quendix::settings {
namespace {

using In = AppUpdateStatus::Kind;
using Kind = UpdateStatus::Kind;

class ShellUpdatesServiceTest : public ::testing::Test {
 protected:
  ShellUpdatesServiceTest() {
    AppUpdaterPorts ports;
    ports.defaults = defaults.get();
    ports.shortVersion = "2.9";
    ports.buildNumber = "42";
    ports.isBusy = [this](bool) { return busy; };
    ports.showUpdateWindow = [this] { ++windowShows; };
    updater = std::make_unique<AppUpdater>(std::move(ports));
    bridge = std::make_unique<ShellUpdateBridge>(*updater);
    service = std::make_unique<ShellUpdatesService>(*updater, *bridge);
  }

  VirtualClock clock;
  ScopedClock scoped{clock};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  bool busy = false;
  int windowShows = 0;
  std::unique_ptr<AppUpdater> updater;
  std::unique_ptr<ShellUpdateBridge> bridge;
  std::unique_ptr<ShellUpdatesService> service;
};

TEST_F(ShellUpdatesServiceTest, ThePaneFollowsTheUpdaterThroughTheBridge) {
  EXPECT_EQ(service->status().value(), UpdateStatus::of(Kind::unknown));
  EXPECT_EQ(service->shortVersion(), "2.9");
  EXPECT_EQ(service->buildNumber(), "42");

  const struct {
    AppUpdateStatus in;
    UpdateStatus out;
  } cases[] = {
      {AppUpdateStatus::downloading(0.5), UpdateStatus::downloading(0.5)},
      {AppUpdateStatus::of(In::waitingForIdle), UpdateStatus::readyToRestart(false)},
      {AppUpdateStatus::failed("offline"), UpdateStatus::of(Kind::failed)},
      {AppUpdateStatus::of(In::unavailable), UpdateStatus::of(Kind::unavailable)},
  };
  for (const auto& c : cases) {
    updater->status.set(c.in);
    EXPECT_EQ(service->status().value(), c.out);
  }
  updater->installsRightAway.set(true);
  updater->status.set(AppUpdateStatus::of(In::waitingForIdle));
  EXPECT_EQ(service->status().value(), UpdateStatus::readyToRestart(true));
}

TEST_F(ShellUpdatesServiceTest, CheckNowShowsTheWindowAndInstallsAReadyUpdateOnlyWhenNotBusy) {
  service->checkNow();
  EXPECT_EQ(windowShows, 1);
  EXPECT_FALSE(updater->installsRightAway.value());

  updater->status.set(AppUpdateStatus::of(In::waitingForIdle));
  busy = true;
  EXPECT_TRUE(service->isBusy());
  service->checkNow();
  EXPECT_EQ(windowShows, 2);
  EXPECT_FALSE(updater->installsRightAway.value()) << "never while busy";

  busy = false;
  service->checkNow();
  EXPECT_TRUE(updater->installsRightAway.value());
}

}  // namespace
}  // namespace quendix::settings
