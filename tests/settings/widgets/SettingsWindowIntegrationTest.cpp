#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "design/Announcer.h"
#include "design/HUDContrast.h"
#include "design/ToastCenter.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "platform/hotkeys/XTestClient.h"
#include "platform/hotkeys/linux/XcbHotKeyCenter.h"
#include "platform/screen_capture/PrivateXDisplay.h"
#include "settings/widgets/QtShortcutKeyTap.h"
#include "settings/widgets/SettingsPanes.h"
#include "settings/widgets/SettingsWindow.h"
#include "shell/ShortcutManager.h"
#include "support/LogCapture.h"
#include "support/qt/PrivateXDisplayApplication.h"
#include "support/qt/QtLoopTest.h"

// The settings window and a shortcut field on a real X display, typed into through xdotool, with
// the program's real hot keys (the launcher stands for a recorded call).
namespace quendix::settings {
namespace {

auto* const gEnvironment = static_cast<test::PrivateXDisplayApplication*>(
    ::testing::AddGlobalTestEnvironment(new test::PrivateXDisplayApplication));

class SettingsOnX11 : public test::QtLoopTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gEnvironment->isRunning()) << "needs Xvfb and openbox";
    other = std::make_unique<test::XTestClient>(gEnvironment->display()->name());
    center = std::make_unique<XcbHotKeyCenter>(gEnvironment->display()->name());
    ShortcutManager::Actions actions;
    actions.showLauncher = [this] { ++launcherOpened; };
    manager = std::make_unique<ShortcutManager>(*defaults, *center, std::move(actions));
    monitor = std::make_unique<ShortcutRecorderMonitor>(*manager, tap);
  }

  test::LogCapture log;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::unique_ptr<test::XTestClient> other;
  std::unique_ptr<XcbHotKeyCenter> center;
  std::unique_ptr<ShortcutManager> manager;
  QtShortcutKeyTap tap;
  std::unique_ptr<ShortcutRecorderMonitor> monitor;
  design::RecordingAnnouncer announcer;
  int launcherOpened = 0;
};

TEST_F(SettingsOnX11, TheRecorderHotKeyTypedIntoAListeningFieldDoesNotOpenTheLauncher) {
  QWidget window;
  window.setWindowTitle(QStringLiteral("Settings"));
  auto* pane =
      new ShortcutsPaneView(std::make_unique<ShortcutsPaneModel>(ShortcutsPaneModel::Dependencies{
                                *manager, *monitor, announcer, {}}),
                            &window);
  window.resize(720, 900);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == &window; }))
      << "the window did not take the keyboard";

  ASSERT_TRUE(other->xdotool("key alt+shift+r"));
  ASSERT_TRUE(pumpUntil([&] { return launcherOpened == 1; })) << "the hot key works at rest";

  pane->model().startListening(ShortcutAction::completeRecording);
  pane->field(ShortcutAction::completeRecording)->setFocus();
  ASSERT_TRUE(other->xdotool("key alt+shift+r"));
  ASSERT_TRUE(pumpUntil(
      [&] { return pane->model().error(ShortcutAction::completeRecording).has_value(); }));
  EXPECT_EQ(pane->model().error(ShortcutAction::completeRecording),
            "Alt+Shift+R is already used for “Open recorder / start”. Try another.");
  pumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(launcherOpened, 1) << "the field took the key";

  ASSERT_TRUE(other->xdotool("key alt+shift+r"));
  EXPECT_TRUE(pumpUntil([&] { return launcherOpened == 2; })) << "registered again after";
}

TEST_F(SettingsOnX11, TheSettingsWindowTakesCtrlDigitsAndReopensAt900By800) {
  design::RecordingAnnouncer toastVoice;
  design::ToastCenter toasts{toastVoice};
  design::HUDContrast contrast{std::make_shared<FakeDisplayOptions>()};
  SettingsWindowController controller({
      [&](SettingsNavigation& navigation) {
        return makeSettingsWindow(
            navigation, [](SettingsSection) { return new QWidget; }, toasts,
            std::make_shared<FakeAppearanceSource>(), defaults.get(), contrast);
      },
      [] {},
  });
  controller.show();
  QWidget* window = design::standardWindowWidget(*controller.window());
  ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == window; }));
  EXPECT_EQ(window->size(), QSize(900, 800));

  ASSERT_TRUE(other->xdotool("key ctrl+4"));
  EXPECT_TRUE(pumpUntil(
      [&] { return controller.navigation().section.value() == SettingsSection::account; }));
  ASSERT_TRUE(other->xdotool("key ctrl+6"));
  EXPECT_TRUE(pumpUntil(
      [&] { return controller.navigation().section.value() == SettingsSection::advanced; }));

  window->resize(1200, 900);
  ASSERT_TRUE(pumpUntil([&] { return window->size() == QSize(1200, 900); }));
  controller.window()->host().close();
  ASSERT_TRUE(pumpUntil([&] { return !window->isVisible(); }));
  controller.show();
  ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));
  EXPECT_TRUE(pumpUntil([&] { return window->size() == QSize(900, 800); }))
      << window->width() << "x" << window->height();
  EXPECT_EQ(controller.navigation().section.value(), SettingsSection::general);
  controller.window()->host().close();
}

}  // namespace
}  // namespace quendix::settings
