#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "LauncherXcbFixture.h"
#include "design/HUDContrast.h"
#include "design/panels/DSHUDPanel.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "launcher/CaptureScreenSource.h"
#include "launcher/CaptureWindowListSource.h"
#include "launcher/FakeLauncherPorts.h"
#include "launcher/LauncherController.h"
#include "launcher/OutsideClickMonitors.h"
#include "launcher/widgets/LauncherEventFilter.h"
#include "launcher/widgets/LauncherPanel.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "platform/input/linux/XInputSystem.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "support/qt/XDisplay.h"

// The launcher's views over its controller on a real X display (Xvfb and
// openbox of scripts/with-test-env.sh), the windows read from the display:
// a window is found by typing its title in the picker and recorded, and a
// press in another program closes the launcher.

namespace quendix::launcher {
namespace {

using namespace std::chrono_literals;

class Recorder final : public RecordingStarter {
 public:
  void startRecording(const ScreenRecordingRequest& request) override {
    requests.push_back(request);
  }
  std::vector<ScreenRecordingRequest> requests;
};

class LauncherRoadXcbTest : public LauncherXcbFixture {
 protected:
  void TearDown() override {
    if (!windowPid_.empty()) test::shellOutput("kill " + windowPid_);
  }
  // An ordinary window of another program, titled `title`; its X id.
  std::uint32_t openWindow(const std::string& title) {
    windowPid_ = test::shellOutput("xmessage -title '" + title +
                                   "' 'A window to record' >/dev/null 2>&1 & echo $!");
    while (!windowPid_.empty() && windowPid_.back() == '\n') windowPid_.pop_back();
    std::uint32_t id = 0;
    pumpUntil([&] {
      id = static_cast<std::uint32_t>(
          std::strtoul(test::shellOutput("xdotool search --name '" + title + "' | head -1").c_str(),
                       nullptr, 10));
      return id != 0;
    });
    return id;
  }

  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  design::PanelEnvironment panels{appearance, options};

 private:
  std::string windowPid_;
};

TEST_F(LauncherRoadXcbTest, TypingAWindowsTitleChoosesItAndStartRecordsIt) {
  const std::uint32_t target = openWindow("Quarterly report");
  ASSERT_NE(target, 0u);

  auto defaults = UserDefaults::inMemory();
  const auto capture = std::make_shared<X11ScreenCaptureProvider>();
  CaptureScreenSource screens(capture);
  quendix::test::FakeLauncherServices services;
  Recorder recorder;
  LauncherPanel panel(panels);
  LauncherController::Environment environment;
  environment.defaults = defaults.get();
  environment.screens = &screens;
  environment.windows = std::make_shared<CaptureWindowListSource>(capture);
  environment.panel = &panel;
  environment.services = &services;
  environment.recorder = &recorder;
  environment.ownPID = getpid();
  OutsideClickMonitors monitors(std::make_shared<XInputSystem>(), isOwnWindowAt);
  environment.monitors = &monitors;
  auto controller = LauncherController::make(environment);
  LauncherModel& model = controller->model();
  panel.attach(model);
  QWidget* window = design::qtWindow(panel.panel()).widget();
  LauncherEventFilter filter(
      window, [&](const auto& clicked) { monitors.forwardLocalClick(clicked); },
      [&](LauncherKey key) { return monitors.forwardKeyDown(key); });

  controller->show(std::nullopt, false);
  const WId id = window->winId();
  panelId_ = id;
  ASSERT_TRUE(waitForActive(id, 2s) && pumpUntil([&] { return panel.isKey(); }));

  ASSERT_TRUE(keys("key ctrl+2", [&] {
    return model.mode.value() == CaptureMode::window && !model.windowsLoading.value();
  }));
  if (model.needsWindowChoice()) {
    ASSERT_TRUE(keys("key Return", [&] { return model.page.value() == LauncherPage::picker; }));
  } else {
    model.actions.openPicker();
  }
  ASSERT_TRUE(keys("key ctrl+f type 'quarterly'",
                   [&] { return model.pickerQuery.value() == "quarterly"; }));
  ASSERT_TRUE(keys("key Down", [&] { return model.pickerHighlight.value() == target; }))
      << "the only match is highlighted by the arrow key";
  ASSERT_TRUE(keys("key Return", [&] { return controller->chosenWindowID() == target; }));
  EXPECT_EQ(model.page.value(), LauncherPage::main);
  ASSERT_TRUE(pumpUntil([&] { return test::activeWindow() == id; }, 2s))
      << "the launcher keeps the keys";

  ASSERT_TRUE(keys("key Return", [&] { return !recorder.requests.empty(); }));
  ASSERT_TRUE(recorder.requests.front().window);
  EXPECT_EQ(recorder.requests.front().window->id, target);

  // A press in another program's window closes an open launcher.
  controller->show(std::nullopt, false);
  ASSERT_TRUE(pumpUntil([&] { return controller->isShown() && panel.isVisible(); }));
  pumpUntil([] { return false; }, 300ms);
  const std::string where =
      test::shellOutput("xdotool getwindowgeometry --shell " + std::to_string(target));
  const auto value = [&](const std::string& key) {
    const auto at = where.find(key + "=");
    return at == std::string::npos ? 0 : std::atoi(where.c_str() + at + key.size() + 1);
  };
  test::shellOutput("xdotool mousemove " + std::to_string(value("X") + 10) + " " +
                    std::to_string(value("Y") + 10) + " click 1");
  EXPECT_TRUE(pumpUntil([&] { return !controller->isShown(); }));
}

}  // namespace
}  // namespace quendix::launcher
