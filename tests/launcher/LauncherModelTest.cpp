#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "launcher/LauncherModel.h"

namespace quendix::launcher {
namespace {

TEST(LauncherModel, AFreshModelShowsTheReadyMainPageWithNothingOn) {
  LauncherModel model;
  EXPECT_EQ(model.gate.value(), LauncherGate::ready);
  EXPECT_EQ(model.page.value(), LauncherPage::main);
  EXPECT_EQ(model.mode.value(), CaptureMode::screen);
  EXPECT_FALSE(model.microphoneIsOn());
  EXPECT_FALSE(model.cameraIsOn());
  EXPECT_FALSE(model.needsWindowChoice());
  EXPECT_EQ(model.deviceStatus.value(),
            LauncherDeviceStatus::searching("Looking for your iPhone or iPad\u2026"));
  EXPECT_EQ(model.deviceKindName.value(), "iPhone");
  EXPECT_EQ(model.openShortcut.value(), "Alt+Shift+R");
  EXPECT_TRUE(model.actions.workspaceMenu().empty());
  EXPECT_FALSE(model.actions.moreMenu());
  model.actions.start();
  model.actions.chooseWindow(3);
  model.actions.bannerAction("x");
}

TEST(LauncherModel, DerivedStates) {
  LauncherModel model;
  model.mode.set(CaptureMode::window);
  EXPECT_TRUE(model.needsWindowChoice());
  model.windowsLoading.set(true);
  EXPECT_FALSE(model.needsWindowChoice());
  model.windowsLoading.set(false);
  model.window.set(LauncherWindowCard{4, "A", "T", "1 × 1", nullptr, false});
  EXPECT_FALSE(model.needsWindowChoice());

  model.selectedCamera.set("cam");
  model.selectedMicrophone.set("mic");
  EXPECT_TRUE(model.cameraIsOn());
  EXPECT_TRUE(model.microphoneIsOn());
  model.mode.set(CaptureMode::device);
  EXPECT_FALSE(model.cameraIsOn());
  for (const auto access : {DeviceAccess::notDetermined, DeviceAccess::denied}) {
    model.microphoneAccess.set(access);
    EXPECT_FALSE(model.microphoneIsOn());
  }
}

TEST(LauncherModel, TogglingAPickerAppOpensOrClosesOnlyThatAppAndTellsTheViews) {
  LauncherModel model;
  model.pickerExpanded.set({7});
  std::vector<std::set<pid_t>> published;
  auto subscription = model.pickerExpanded.subscribeToChanges(
      [&](const std::set<pid_t>& expanded) { published.push_back(expanded); });
  model.togglePickerApp(9);
  model.togglePickerApp(7);
  model.togglePickerApp(9);
  EXPECT_EQ(published, (std::vector<std::set<pid_t>>{{7, 9}, {9}, {}}));
}

TEST(LauncherModel, ValueTypesCompareByTheirOwnRules) {
  EXPECT_EQ(captureMode("area"), CaptureMode::area);
  EXPECT_FALSE(captureMode("Screen"));
  EXPECT_FALSE(captureMode(""));
  EXPECT_EQ(captureModeAccessibilityLabel(CaptureMode::device), "iPhone or iPad");

  EXPECT_EQ((PickerLastUsed{1, "a", "x", "10 × 10", false, nullptr}),
            (PickerLastUsed{1, "b", "y", "10 × 10", true, nullptr}));
  const auto icon = std::make_shared<const AppIconImage>();
  EXPECT_EQ((LauncherWindowCard{1, "A", "T", "s", nullptr, true}),
            (LauncherWindowCard{1, "B", "T", "s", icon, true}));
  EXPECT_EQ((PickerApp{1, "A", nullptr, {}, std::nullopt}),
            (PickerApp{1, "B", icon, {}, std::nullopt}));
  EXPECT_NE(LauncherDeviceStatus::searching("a"), LauncherDeviceStatus::searching("b"));
  EXPECT_EQ(LauncherDeviceStatus::ready(), LauncherDeviceStatus::ready());
  EXPECT_NE(LauncherDeviceStatus::searching(""), LauncherDeviceStatus::ready());
  EXPECT_NE((LauncherOption{"a", "A", std::nullopt}), (LauncherOption{"a", "A", ""}));
}

TEST(LevelMeterModel, PublishesOnlyNoticeableChangesAndTheDropToSilence) {
  LevelMeterModel meter;
  int published = 0;
  auto sub = meter.level.subscribeToChanges([&](float) { ++published; });
  meter.setLevel(0.03f);
  EXPECT_EQ(published, 0);
  meter.setLevel(2.0f);
  EXPECT_EQ(meter.level.value(), 1.0f);
  meter.setLevel(0.97f);
  EXPECT_EQ(published, 1);
  meter.setLevel(0.0f);
  EXPECT_EQ(published, 2);
  EXPECT_EQ(meter.level.value(), 0.0f);
}

PickerWindow pw(std::uint32_t id, std::string title, bool blocked = false) {
  return PickerWindow{id, std::move(title), "800 × 600", std::nullopt, blocked};
}

class PickerRowsTest : public ::testing::Test {
 protected:
  std::vector<PickerApp> apps = {
      PickerApp{10, "Terminal", nullptr, {pw(1, "build"), pw(2, "logs")}, 2},
      PickerApp{20, "Browser", nullptr, {pw(3, "Mail — Inbox"), pw(4, "Docs", true)}, 3},
      PickerApp{30, "Empty", nullptr, {}, std::nullopt},
  };
  std::optional<PickerLastUsed> lastUsed =
      PickerLastUsed{1, "build", "Terminal", "800 × 600", true, nullptr};
};

TEST_F(PickerRowsTest, TheSearchRuleListsAndOpensApplications) {
  struct Case {
    std::string query;
    std::set<pid_t> expanded;
    bool lastUsedShown;
    // Per visible app: id, listed windows, open.
    std::vector<std::tuple<pid_t, std::vector<std::uint32_t>, bool>> apps;
  };
  const std::vector<Case> cases = {
      {"", {}, true, {{10, {1, 2}, false}, {20, {3, 4}, false}}},
      {"", {20}, true, {{10, {1, 2}, false}, {20, {3, 4}, true}}},
      {"   ", {}, false, {{10, {1, 2}, false}, {20, {3, 4}, false}}},
      {" TERM\t", {}, false, {{10, {1, 2}, false}}},
      {"inbox", {}, false, {{20, {3}, true}}},
      {"o", {}, false, {{10, {2}, true}, {20, {3, 4}, false}}},
      {"nothing", {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("query '" + c.query + "'");
    const auto rows = pickerVisibleRows(apps, lastUsed, c.query, c.expanded);
    EXPECT_EQ(rows.showsLastUsed, c.lastUsedShown);
    std::vector<std::tuple<pid_t, std::vector<std::uint32_t>, bool>> got;
    for (const auto& entry : rows.apps) {
      std::vector<std::uint32_t> ids;
      for (const auto& w : entry.windows) ids.push_back(w.id);
      got.emplace_back(entry.app.id, ids, entry.open);
    }
    EXPECT_EQ(got, c.apps);
  }
}

TEST_F(PickerRowsTest, ArrowKeysWalkWhatThePickerShows) {
  struct Case {
    std::string query;
    std::set<pid_t> expanded;
    std::vector<std::uint32_t> order;
  };
  const std::vector<Case> cases = {
      {"", {}, {1, 2, 3}},
      // A search of spaces hides "Last used" in the picker, so the keys skip it too.
      {"  ", {}, {2, 3}},
      {"", {20}, {1, 2, 3}},
      {"", {10}, {1, 1, 2, 3}},
      {"o", {}, {2, 3}},
      {"docs", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("query '" + c.query + "'");
    const auto rows = pickerVisibleRows(apps, lastUsed, c.query, c.expanded);
    EXPECT_EQ(pickerHighlightOrder(rows, lastUsed), c.order);
  }
}

TEST(PickerApp, FrontWindowTitle) {
  PickerApp app{1, "A", nullptr, {pw(1, "one"), pw(2, "two")}, 2};
  EXPECT_EQ(app.frontWindowTitle(), "two");
  app.bestWindowID = 9;
  EXPECT_EQ(app.frontWindowTitle(), "one");
  app.windows.clear();
  EXPECT_EQ(app.frontWindowTitle(), "");
}

}  // namespace
}  // namespace quendix::launcher
