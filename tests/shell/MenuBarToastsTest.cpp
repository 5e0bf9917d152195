#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/panels/fake/FakePanelWindow.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "shell/MenuBarToasts.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using design::ToastKind;

// A 1440 × 900 screen with a 24 px menu bar, and a second one to its right.
design::ScreenInfo leftScreen() {
  return {{0, 0, 1440, 900}, {0, 0, 1440, 876}};
}
design::ScreenInfo rightScreen() {
  return {{1440, 100, 1920, 1080}, {1440, 100, 1920, 1056}};
}

class FixedAnchor final : public StatusItemAnchor {
 public:
  std::optional<BottomLeftOriginRect> anchorFrame() const override { return frame; }
  std::optional<BottomLeftOriginRect> frame;
};

TEST(MenuBarToastOriginTest, UnderTheItemInsideTheVisibleFrameOr4PxInsideWithoutOne) {
  design::FixedScreens screens;
  screens.all = {leftScreen(), rightScreen()};
  const Size panel = MenuBarToastHost::kPanelSize;
  struct Case {
    const char* what;
    std::optional<BottomLeftOriginRect> anchor;
    Point origin;
  };
  const std::vector<Case> cases = {
      {"centred under the item", BottomLeftOriginRect{700, 876, 22, 24}, {515, 556}},
      {"near the right edge: pushed left", BottomLeftOriginRect{1400, 876, 22, 24}, {1048, 556}},
      {"near the left edge: kept inside", BottomLeftOriginRect{10, 876, 22, 24}, {0, 556}},
      {"on the second screen", BottomLeftOriginRect{3300, 1156, 22, 24}, {2968, 836}},
      {"off every screen: the main one", BottomLeftOriginRect{-500, -500, 22, 24}, {0, 556}},
      {"no item: 4 px inside the right edge", std::nullopt, {1044, 556}},
      {"half points round away from zero", BottomLeftOriginRect{700.5, 876, 22, 24}, {516, 556}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto origin = menuBarToastOrigin(screens, c.anchor, panel);
    ASSERT_TRUE(origin.has_value());
    EXPECT_DOUBLE_EQ(origin->x, c.origin.x);
    EXPECT_DOUBLE_EQ(origin->y, c.origin.y);
  }

  screens.main = rightScreen();
  const auto noItem = menuBarToastOrigin(screens, std::nullopt, panel);
  ASSERT_TRUE(noItem.has_value());
  EXPECT_DOUBLE_EQ(noItem->x + panel.width, rightScreen().visibleFrame.maxX() - 4)
      << "the main screen, not the first";

  EXPECT_EQ(menuBarToastOrigin(design::FixedScreens{}, std::nullopt, panel), std::nullopt);
}

TEST(MenuBarToastOriginTest, UnderTheItemsOwnWindowAndBesideTheLauncher) {
  design::FixedScreens screens;
  screens.all = {leftScreen()};
  const Size panel = MenuBarToastHost::kPanelSize;
  // No tray: the item is a window in the visible frame's top right corner.
  const BottomLeftOriginRect item{1400, 850, 36, 26};
  auto origin = menuBarToastOrigin(screens, item, panel);
  ASSERT_TRUE(origin.has_value());
  EXPECT_DOUBLE_EQ(origin->y + panel.height, 846) << "4 px under the item's window";
  EXPECT_DOUBLE_EQ(origin->x, 1048);

  // The launcher hangs under the item too: the toasts go to its left.
  const BottomLeftOriginRect launcher{1000, 300, 420, 540};
  origin = menuBarToastOrigin(screens, item, panel, {launcher});
  ASSERT_TRUE(origin.has_value());
  EXPECT_DOUBLE_EQ(origin->x + panel.width, 996);
  // No room on its left: on its right.
  origin = menuBarToastOrigin(screens, BottomLeftOriginRect{300, 850, 36, 26}, panel,
                              {BottomLeftOriginRect{100, 300, 420, 540}});
  ASSERT_TRUE(origin.has_value());
  EXPECT_DOUBLE_EQ(origin->x, 524);
}

class MenuBarToastHostTest : public ::testing::Test {
 protected:
  MenuBarToastHostTest() {
    screens.all = {leftScreen()};
    host.setAnchor(&anchor);
  }
  void advance(Clock::Duration step) {
    clock.advance(step);
    loop.runPending();
  }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const auto& t : host.center().toasts()) out.push_back(t.title);
    return out;
  }

  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  design::FixedScreens screens;
  design::RecordingAnnouncer announcer;
  FixedAnchor anchor;
  int panelsMade = 0;
  std::shared_ptr<design::FakePanelWindow> window;
  MenuBarToastHost host{screens, announcer, [this](design::ToastCenter&) {
                          ++panelsMade;
                          window = std::make_shared<design::FakePanelWindow>();
                          return window;
                        }};
};

TEST_F(MenuBarToastHostTest, MakesThePanelOnceAndPlacesAndShowsItWithoutFocusForEachToast) {
  EXPECT_EQ(host.panel(), nullptr);
  anchor.frame = BottomLeftOriginRect{1400, 876, 22, 24};
  host.present("Link copied", std::nullopt, ToastKind::success);
  ASSERT_EQ(panelsMade, 1);
  EXPECT_EQ(window->frame(), (BottomLeftOriginRect{1048, 556, 392, 320}));
  EXPECT_EQ(window->orders, std::vector<std::string>{"front"}) << "never made key";

  anchor.frame.reset();
  host.present("Shortcuts restored to defaults", std::nullopt, ToastKind::neutral);
  EXPECT_EQ(panelsMade, 1);
  EXPECT_EQ(window->frame(), (BottomLeftOriginRect{1044, 556, 392, 320}))
      << "placed again, 4 px inside without the item";
  EXPECT_EQ(window->orders, (std::vector<std::string>{"front", "front"}));
}

TEST_F(MenuBarToastHostTest, AFourthToastDropsTheOldest) {
  for (const char* title : {"one", "two", "three", "four"})
    host.present(title, std::nullopt, ToastKind::info);
  EXPECT_EQ(titles(), (std::vector<std::string>{"two", "three", "four"}));
}

TEST_F(MenuBarToastHostTest, ThePanelGoes150MsAfterTheLastToastUnlessANewOneCame) {
  host.present("one", std::nullopt, ToastKind::info);  // closes after 4 s
  advance(4s);
  advance(0s);  // the centre closes a toast one turn after its deadline
  ASSERT_TRUE(host.center().toasts().empty());
  advance(100ms);
  EXPECT_TRUE(window->isVisible());
  host.present("two", std::nullopt, ToastKind::info);
  advance(100ms);
  EXPECT_TRUE(window->isVisible()) << "a toast within the grace keeps the panel";

  const design::ToastId last = host.center().toasts().back().id;
  host.center().dismiss(last);
  advance(100ms);
  host.present("three", std::nullopt, ToastKind::info);
  host.center().dismiss(host.center().toasts().back().id);
  advance(100ms);
  EXPECT_TRUE(window->isVisible()) << "the earlier emptiness's check does not count";
  advance(50ms);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->orders.back(), "out");
}

TEST_F(MenuBarToastHostTest, AHostGoneBeforeItsCheckLeavesNothingBehind) {
  auto other = std::make_unique<MenuBarToastHost>(screens, announcer, [](design::ToastCenter&) {
    return std::make_shared<design::FakePanelWindow>();
  });
  other->present("one", std::nullopt, ToastKind::info);
  other->center().dismiss(other->center().toasts().front().id);
  other.reset();
  advance(1s);
}

class ShellToastsTest : public MenuBarToastHostTest {
 protected:
  ShellToastsTest() {
    toasts.registerWindow(
        &settingsWindow, [this] { return settingsVisible; }, settingsCenter);
  }
  int settingsWindow = 0;
  int updateWindow = 0;
  bool settingsVisible = true;
  const void* keyWindow = nullptr;
  design::ToastCenter settingsCenter{announcer};
  ShellToasts toasts{host, [this] { return keyWindow; }};
};

TEST_F(ShellToastsTest, TheVisibleRegisteredKeyWindowGetsTheToastAnythingElseThePanel) {
  struct Case {
    const char* what;
    const void* key;
    bool visible;
    bool inSettings;
  };
  const std::vector<Case> cases = {
      {"settings is key", &settingsWindow, true, true},
      {"settings is key but closed", &settingsWindow, false, false},
      {"another window is key", &updateWindow, true, false},
      {"no key window", nullptr, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    keyWindow = c.key;
    settingsVisible = c.visible;
    const auto inSettings = settingsCenter.toasts().size();
    const auto inPanel = host.center().toasts().size();
    bool acted = false;
    toasts.show("Link copied", "Paste it anywhere", ToastKind::success, "Open",
                [&] { acted = true; });
    EXPECT_EQ(settingsCenter.toasts().size(), inSettings + (c.inSettings ? 1 : 0));
    EXPECT_EQ(host.center().toasts().size(), inPanel + (c.inSettings ? 0 : 1));
    auto& center = c.inSettings ? settingsCenter : host.center();
    const design::Toast& shown = center.toasts().back();
    EXPECT_EQ(shown.message, "Paste it anywhere");
    EXPECT_EQ(shown.actionTitle, "Open");
    EXPECT_EQ(design::ToastCenter::defaultDuration(shown), std::nullopt) << "stays until used";
    center.performAction(shown.id);
    EXPECT_TRUE(acted);
  }

  toasts.unregisterWindow(&settingsWindow);
  keyWindow = &settingsWindow;
  settingsVisible = true;
  toasts.show("After", std::nullopt, ToastKind::info);
  EXPECT_EQ(host.center().toasts().back().title, "After");
}

TEST_F(ShellToastsTest, TheUpdatersNoticesKeepTheirStyleAndAction) {
  bool later = false;
  toasts.showUpdateToast({"Quendix restarts in a few seconds to install an update.",
                          UpdateToast::Style::neutral, "Later", [&] { later = true; }});
  toasts.showUpdateToast(
      {"Quendix was updated to 2.10", UpdateToast::Style::success, std::nullopt, nullptr});
  const auto& shown = host.center().toasts();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, ToastKind::neutral);
  EXPECT_EQ(shown[0].actionTitle, "Later");
  EXPECT_EQ(shown[1].kind, ToastKind::success);
  EXPECT_EQ(shown[1].title, "Quendix was updated to 2.10");
  host.center().performAction(shown[0].id);
  EXPECT_TRUE(later);
}

}  // namespace
}  // namespace quendix
