#include <gtest/gtest.h>

#include <vector>

#include "recording_hud/RecordingUIComponents.h"

namespace quendix::hud {
namespace {

TEST(RecordingUIComponentsTest, MenuDetailsLineUpAtTheTabStopOfTheMinimumWidth) {
  struct Case {
    double minimumWidth;
    double tabStop;
  };
  for (const Case c : {Case{180, 176}, Case{300, 256}, Case{0, 176}}) {
    EXPECT_EQ(makeMenu({}, c.minimumWidth).detailTabStop, c.tabStop) << c.minimumWidth;
  }
}

TEST(RecordingUIComponentsTest, MenuItemsTakeTheirStyleFromTheEntry) {
  int chosen = 0;
  const std::vector<RUIMenuEntry> entries = {
      {.title = "Cameras", .isEnabled = false, .detail = "ignored", .isHeader = true},
      {.title = "Built-in", .isChecked = true, .detail = "1280×720", .action = [&] { ++chosen; }},
      {.isSeparator = true},
      {.title = "Remove", .isDestructive = true},
      {.title = "Plain", .toolTip = "tip"},
  };
  const auto menu = makeMenu(entries, 180);
  ASSERT_EQ(menu.items.size(), 5U);

  EXPECT_EQ(menu.items[0].style, RUIMenu::Style::header);
  EXPECT_FALSE(menu.items[0].detail) << "a header shows no detail";
  EXPECT_FALSE(menu.items[0].isEnabled);

  EXPECT_EQ(menu.items[1].style, RUIMenu::Style::detailed);
  EXPECT_EQ(menu.items[1].detail, "1280×720");
  EXPECT_TRUE(menu.items[1].isChecked);
  menu.items[1].action();
  EXPECT_EQ(chosen, 1);

  EXPECT_TRUE(menu.items[2].isSeparator);
  EXPECT_EQ(menu.items[3].style, RUIMenu::Style::detailed);
  EXPECT_TRUE(menu.items[3].isDestructive);
  EXPECT_EQ(menu.items[4].style, RUIMenu::Style::plain);
  EXPECT_EQ(menu.items[4].toolTip, "tip");

  const auto separatorOnly = makeMenu({{.isSeparator = true}}, 180);
  ASSERT_EQ(separatorOnly.items.size(), 1U);
  EXPECT_TRUE(separatorOnly.items[0].isSeparator);
}

TEST(RecordingUIComponentsTest, LevelMeterSkipsJitterButAlwaysReachesSilence) {
  LevelMeterModel meter;
  std::vector<float> published;
  auto sub = meter.level.subscribeToChanges([&](const float& v) { published.push_back(v); });
  for (float v : {0.5F, 0.52F, 0.03F, 0.0F, 0.0F}) meter.setLevel(v);
  EXPECT_EQ(published, (std::vector<float>{0.5F, 0.03F, 0.0F}));
  meter.setLevel(1.7F);
  EXPECT_EQ(meter.level.value(), 1.0F);
  meter.setLevel(-3);
  EXPECT_EQ(meter.level.value(), 0.0F);
}

TEST(RecordingUIComponentsTest, ShortcutTextsFollowTheBinding) {
  const std::vector<ShortcutBinding> bindings = {
      {ShortcutAction::completeRecording, 36, shortcut_modifier::command, true},
      {ShortcutAction::pauseResumeRecording, kNoShortcutKey, 0, true},
      {ShortcutAction::toggleSpeakerNotes, 35, shortcut_modifier::option, false},
  };
  EXPECT_EQ(shortcutDisplayText(bindings, ShortcutAction::completeRecording), "Super+Return");
  EXPECT_EQ(shortcutDisplayText(bindings, ShortcutAction::pauseResumeRecording), "Not set");
  EXPECT_EQ(shortcutDisplayText(bindings, ShortcutAction::restartRecording), std::nullopt);
  EXPECT_EQ(shortcutTooltip("Restart", bindings, ShortcutAction::restartRecording), "Restart");
  EXPECT_EQ(shortcutTooltip("Notes", bindings, ShortcutAction::toggleSpeakerNotes),
            "Notes (Not set)");
  EXPECT_EQ(shortcutTooltip("Stop", bindings, ShortcutAction::completeRecording),
            "Stop (Super+Return)");
}

TEST(RecordingUIComponentsTest, AnnouncementsCarryTheirPriority) {
  design::RecordingAnnouncer announcer;
  announceForScreenReader(announcer, "Recording", false);
  announceForScreenReader(announcer, "Disk", true);
  using P = design::Announcer::Priority;
  EXPECT_EQ(announcer.entries(), (std::vector<design::RecordingAnnouncer::Entry>{
                                     {"Recording", P::medium}, {"Disk", P::high}}));
}

}  // namespace
}  // namespace quendix::hud
