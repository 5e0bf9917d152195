#include <gtest/gtest.h>

#include "foundation/UserDefaults.h"
#include "platform/login_item/fake/FakeLoginItem.h"
#include "settings/GeneralPaneModel.h"
#include "settings/RecordingPaneModel.h"
#include "shell/StartAtLoginManager.h"
#include "support/LogCapture.h"

namespace quendix::settings {
namespace {

TEST(GeneralPane, WithNothingStoredTheSwitchesShowOffOnOff) {
  auto defaults = UserDefaults::inMemory();
  GeneralPaneModel pane(*defaults, {[] { return false; }, [](bool) {}});
  pane.appear();
  const auto rows = pane.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[0].isOn);
  EXPECT_TRUE(rows[1].isOn);
  EXPECT_FALSE(rows[2].isOn);
  EXPECT_EQ(rows[2].title, "Play sounds when recording starts and stops");

  int changes = 0;
  auto sub = pane.changed.connect([&] { ++changes; });
  defaults->set("recordingStartBeepEnabled", true);  // another window bound to the same key
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(pane.rows()[2].isOn);
  pane.setOpenWhenUploaded(false);
  EXPECT_FALSE(defaults->boolForKey("openRecordingWhenUploaded"));
}

TEST(GeneralPane, AFailedAutostartWriteKeepsTheSwitchUntilThePaneIsShownAgain) {
  test::LogCapture log;
  auto defaults = UserDefaults::inMemory();
  FakeLoginItem item;
  StartAtLoginManager manager(*defaults, item);
  GeneralPaneModel pane(
      *defaults, {[&] { return manager.isEnabled(); }, [&](bool on) { manager.setEnabled(on); }});
  pane.appear();
  item.failure = "The autostart folder is read-only.";

  pane.setOpenAtLogin(true);
  EXPECT_TRUE(pane.openAtLogin());
  EXPECT_FALSE(item.enabled);
  EXPECT_TRUE(log.contains("The autostart folder is read-only."));

  pane.appear();  // switched to another section and back
  EXPECT_FALSE(pane.openAtLogin());

  item.failure.reset();
  pane.setOpenAtLogin(true);
  pane.appear();
  EXPECT_TRUE(pane.openAtLogin());
}

struct CountingPermissions final : PermissionObserving {
  int starts = 0;
  int stops = 0;
  void startObserving() override { ++starts; }
  void stopObserving() override { ++stops; }
};

TEST(RecordingPane, CountdownShowsTheNearestOptionAndLeavesTheStoredValue) {
  const struct {
    std::int64_t stored;
    std::int64_t shown;
  } cases[] = {{0, 0}, {3, 3},  {5, 5},  {10, 10}, {4, 5},
               {1, 5}, {6, 10}, {7, 10}, {-1, 5},  {600, 10}};
  auto defaults = UserDefaults::inMemory();
  CountingPermissions permissions;
  RecordingPaneModel pane(*defaults, permissions);
  EXPECT_EQ(pane.countdown(), 3) << "nothing stored";
  for (const auto& c : cases) {
    defaults->set("countDownTimer", c.stored);
    EXPECT_EQ(pane.countdown(), c.shown) << c.stored;
    EXPECT_EQ(defaults->integerForKey("countDownTimer"), c.stored);
  }
  pane.setCountdown(10);
  EXPECT_EQ(defaults->integerForKey("countDownTimer"), 10);
  EXPECT_EQ(RecordingPaneModel::countdownTitle(0), "Off");
  EXPECT_EQ(RecordingPaneModel::countdownTitle(5), "5 seconds");
}

TEST(RecordingPane, DefaultsAndTheBubbleChips) {
  auto defaults = UserDefaults::inMemory();
  CountingPermissions permissions;
  RecordingPaneModel pane(*defaults, permissions);
  EXPECT_FALSE(pane.hideDesktopIcons());
  EXPECT_FALSE(pane.hideMenuBar());
  EXPECT_TRUE(pane.showBar());
  EXPECT_EQ(RecordingPaneModel::selectedBubbleChip(pane.bubbleSize()), 1u) << "M";

  const struct {
    const char* stored;
    std::optional<std::size_t> chip;
  } cases[] = {{"s", 0},           {"m", 1},           {"l", 2}, {"xl", std::nullopt},
               {"", std::nullopt}, {"M", std::nullopt}};
  for (const auto& c : cases) {
    defaults->set("cameraPreviewSize", c.stored);
    EXPECT_EQ(RecordingPaneModel::selectedBubbleChip(pane.bubbleSize()), c.chip) << c.stored;
  }
  pane.setBubbleSize("l");
  EXPECT_EQ(defaults->stringForKey("cameraPreviewSize"), "l");
}

TEST(RecordingPane, ObservesThePermissionsExactlyWhileOnScreen) {
  auto defaults = UserDefaults::inMemory();
  CountingPermissions permissions;
  {
    RecordingPaneModel pane(*defaults, permissions);
    pane.appear();
    pane.appear();
    EXPECT_EQ(permissions.starts, 1);
    pane.disappear();
    EXPECT_EQ(permissions.stops, 1);
    pane.appear();
  }  // the pane was rebuilt without disappearing first
  EXPECT_EQ(permissions.starts, 2);
  EXPECT_EQ(permissions.stops, 2);
}

}  // namespace
}  // namespace quendix::settings
