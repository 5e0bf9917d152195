#include <gtest/gtest.h>

#include "design/panels/DSStandardWindow.h"
#include "design/panels/fake/FakeStandardWindowHost.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "settings/SettingsWindowController.h"

namespace quendix::settings {
namespace {

using design::DSStandardWindow;
using design::FakeStandardWindowHost;

// Two screens side by side; the pointer picks where a closed window opens.
struct WindowFixture : ::testing::Test {
  WindowFixture() {
    screens.all = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}},
                   {{1920, 0, 2560, 1440}, {1920, 0, 2560, 1410}}};
    screens.pointer = {100, 100};
  }

  SettingsWindowController makeController() {
    return SettingsWindowController({
        [this](SettingsNavigation&) {
          ++windowsMade;
          host = std::make_shared<FakeStandardWindowHost>();
          return DSStandardWindow::make(DSStandardWindow::options(DSStandardWindow::Kind::settings),
                                        host, {screens, *defaults, appearance, &contrast});
        },
        [this] { ++activations; },
    });
  }

  design::FixedScreens screens;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  design::HUDContrast contrast{std::make_shared<FakeDisplayOptions>()};
  std::shared_ptr<FakeStandardWindowHost> host;
  int windowsMade = 0;
  int activations = 0;
};

TEST_F(WindowFixture, ChoosesTheSectionByWhetherOneIsGivenAndTheWindowIsOnScreen) {
  auto controller = makeController();
  auto& section = controller.navigation().section;

  controller.show(SettingsSection::advanced);
  EXPECT_EQ(section.value(), SettingsSection::advanced);
  EXPECT_TRUE(host->isVisible());

  controller.show(SettingsSection::shortcuts);  // the shell's "Show"
  EXPECT_EQ(section.value(), SettingsSection::shortcuts);

  controller.show();  // the status menu while visible
  EXPECT_EQ(section.value(), SettingsSection::shortcuts);

  section.set(SettingsSection::account);
  host->close();
  controller.show();  // reopened from a menu
  EXPECT_EQ(section.value(), SettingsSection::general);

  host->close();
  section.set(SettingsSection::updates);
  controller.show(SettingsSection::account);  // "Switch account" of the setup window
  EXPECT_EQ(section.value(), SettingsSection::account);

  EXPECT_EQ(windowsMade, 1) << "the window is made once and reused";
  EXPECT_EQ(activations, 5);
}

TEST_F(WindowFixture, AWindowOnScreenKeepsItsFrameAndAClosedOneOpensAt900By800UnderThePointer) {
  auto controller = makeController();
  controller.show();
  const auto first = host->frame();
  EXPECT_EQ(host->contentSizeFor({first.width, first.height}), (Size{900, 800}));
  EXPECT_LT(first.x + first.width, 1920);

  host->userSetsFrame({200, 100, 1200, 900 + FakeStandardWindowHost::titleBar});
  controller.show(SettingsSection::updates);
  EXPECT_EQ(host->frame(),
            (BottomLeftOriginRect{200, 100, 1200, 900 + FakeStandardWindowHost::titleBar}));

  host->close();
  screens.pointer = {2500, 700};
  controller.show();
  const auto reopened = host->frame();
  EXPECT_EQ(host->contentSizeFor({reopened.width, reopened.height}), (Size{900, 800}));
  EXPECT_GE(reopened.x, 1920) << "placed on the screen under the pointer";
  EXPECT_EQ(host->minContentSize(), (Size{900, 800}));
}

TEST(SettingsSectionKeys, CtrlDigitsChooseSectionsAndArrowsStopAtTheEnds) {
  using M = DSStandardWindow::Modifier;
  EXPECT_EQ(sectionForKey(M::control, U'4'), SettingsSection::account);
  EXPECT_EQ(sectionForKey(M::control, U'1'), SettingsSection::general);
  EXPECT_EQ(sectionForKey(M::control, U'6'), SettingsSection::advanced);
  EXPECT_EQ(sectionForKey(M::control, U'7'), std::nullopt);
  EXPECT_EQ(sectionForKey(M::control | M::shift, U'4'), std::nullopt);
  EXPECT_EQ(sectionForKey(0, U'4'), std::nullopt);

  EXPECT_EQ(sectionAfterMove(SettingsSection::general, MoveDirection::up), std::nullopt);
  EXPECT_EQ(sectionAfterMove(SettingsSection::general, MoveDirection::down),
            SettingsSection::recording);
  EXPECT_EQ(sectionAfterMove(SettingsSection::advanced, MoveDirection::down), std::nullopt);
  EXPECT_EQ(sectionAfterMove(SettingsSection::advanced, MoveDirection::up),
            SettingsSection::updates);
  EXPECT_EQ(sectionAfterMove(SettingsSection::account, MoveDirection::left), std::nullopt);
  EXPECT_EQ(sectionAfterMove(SettingsSection::account, MoveDirection::right), std::nullopt);

  for (SettingsSection s : kAllSettingsSections) {
    EXPECT_EQ(settingsSectionFromRawValue(rawValue(s)), s);
  }
  EXPECT_EQ(settingsSectionFromRawValue("privacy"), std::nullopt);
}

}  // namespace
}  // namespace quendix::settings
