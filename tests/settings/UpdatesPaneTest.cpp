#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "settings/UpdatesPaneModel.h"

namespace quendix::settings {
namespace {

using namespace std::chrono_literals;
using Kind = UpdateStatus::Kind;

struct EnglishLocale : ::testing::Test {
  EnglishLocale() {
    UErrorCode error = U_ZERO_ERROR;
    previous = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("en_US"), error);
  }
  ~EnglishLocale() override {
    UErrorCode error = U_ZERO_ERROR;
    icu::Locale::setDefault(previous, error);
  }
  icu::Locale previous;
  const Clock::WallTime now = Clock::WallTime{} + 1'700'000'000s;
};

TEST_F(EnglishLocale, StatusLinesAndIcons) {
  const struct {
    UpdateStatus status;
    const char* line;
    design::HUDIcon icon;
  } cases[] = {
      {UpdateStatus::upToDate(std::nullopt), "Up to date", design::HUDIcon::circleCheck},
      {UpdateStatus::upToDate(now - 59s), "Up to date · checked just now",
       design::HUDIcon::circleCheck},
      {UpdateStatus::upToDate(now + 30min), "Up to date · checked just now",
       design::HUDIcon::circleCheck},
      {UpdateStatus::upToDate(now - 60s), "Up to date · checked 1 minute ago",
       design::HUDIcon::circleCheck},
      {UpdateStatus::upToDate(now - 5min), "Up to date · checked 5 minutes ago",
       design::HUDIcon::circleCheck},
      {UpdateStatus::upToDate(now - 3h - 10min), "Up to date · checked 3 hours ago",
       design::HUDIcon::circleCheck},
      {UpdateStatus::downloading(std::nullopt), "Downloading update…", design::HUDIcon::upload},
      {UpdateStatus::downloading(0.42), "Downloading update… 42%", design::HUDIcon::upload},
      {UpdateStatus::downloading(0.999), "Downloading update… 100%", design::HUDIcon::upload},
      {UpdateStatus::readyToRestart(true),
       "Update ready. It installs the next time Quendix is idle.", design::HUDIcon::restart},
      {UpdateStatus::of(Kind::unknown), "Not checked yet", design::HUDIcon::refresh},
      {UpdateStatus::of(Kind::checking), "Checking for updates…", design::HUDIcon::refresh},
      {UpdateStatus::of(Kind::installing), "Installing the update…", design::HUDIcon::upload},
      {UpdateStatus::of(Kind::failed), "We couldn’t check for updates. We’ll try again later.",
       design::HUDIcon::alertCircle},
      {UpdateStatus::of(Kind::unavailable), "This build doesn’t update itself.",
       design::HUDIcon::refresh},
  };
  for (const auto& c : cases) {
    const auto p = presentUpdates(c.status, true, false, "2.4.0", "57", now);
    EXPECT_EQ(p.statusLine, c.line);
    EXPECT_EQ(p.statusIcon, c.icon) << c.line;
    EXPECT_EQ(p.identity, "Quendix 2.4.0 (57)");
  }
}

TEST_F(EnglishLocale, RestartOnlyForAReadyUpdateNotMandatoryWhileNothingIsBusy) {
  const struct {
    UpdateStatus status;
    bool busy;
    bool restart;
  } cases[] = {
      {UpdateStatus::readyToRestart(false), false, true},
      {UpdateStatus::readyToRestart(false), true, false},
      {UpdateStatus::readyToRestart(true), false, false},
      {UpdateStatus::downloading(0.5), false, false},
      {UpdateStatus::upToDate(std::nullopt), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(presentUpdates(c.status, false, c.busy, "2.4.0", "57", now).showsRestart, c.restart)
        << static_cast<int>(c.status.kind) << " busy " << c.busy;
  }
}

TEST_F(EnglishLocale, CheckButtonFollowsTheNetworkAndTheCheck) {
  auto checking = presentUpdates(UpdateStatus::of(Kind::checking), true, false, "1.0", "1", now);
  EXPECT_TRUE(checking.showsCheck);
  EXPECT_FALSE(checking.checkEnabled);
  EXPECT_TRUE(checking.checkSpinner);
  EXPECT_FALSE(checking.footer);

  auto offline = presentUpdates(UpdateStatus::of(Kind::failed), false, false, "1.0", "1", now);
  EXPECT_FALSE(offline.checkEnabled);
  EXPECT_FALSE(offline.checkSpinner);
  EXPECT_EQ(offline.footer, "You’re offline.");

  EXPECT_TRUE(
      presentUpdates(UpdateStatus::of(Kind::failed), true, false, "1.0", "1", now).checkEnabled);
  EXPECT_FALSE(
      presentUpdates(UpdateStatus::of(Kind::unavailable), true, false, "1.0", "1", now).showsCheck);
  EXPECT_EQ(presentUpdates(UpdateStatus::of(Kind::unknown), true, false, "", "", now).identity,
            "Quendix ? (1)");
}

}  // namespace
}  // namespace quendix::settings
