#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "design/HUDContrast.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "platform/windows/linux/EwmhWindowServer.h"
#include "recording_hud/WindowTarget.h"
#include "recording_hud/widgets/WindowTargetLabelView.h"
#include "support/qt/XDisplayTest.h"
#include "window_sizing/WindowResizer.h"

// The window highlight over a real window under Xvfb and openbox
// (scripts/with-test-env.sh), driven by xdotool. Without a compositor the
// scrims draw opaque: geometry and input are checked here, pixels offscreen.

namespace quendix::hud {
namespace {

using namespace std::chrono_literals;

// One value of `xdotool … --shell` output ("X=12").
long shellValue(const std::string& output, const std::string& key) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + "=", 0) == 0)
      return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  }
  return -1;
}

QWidget* topLevel(const QString& title) {
  for (auto* widget : QApplication::topLevelWidgets()) {
    if (widget->windowTitle() == title && widget->isVisible()) return widget;
  }
  return nullptr;
}

class WindowTargetIntegrationTest : public test::XDisplayTest {
 protected:
  void SetUp() override {
    XDisplayTest::SetUp();
    if (IsSkipped()) return;
    xmessage.start("xmessage",
                   {"-geometry", "+200+150", "-name", "quendixtarget", "A window to highlight"});
    ASSERT_TRUE(xmessage.waitForStarted(5000));
    const auto found = test::shellOutput("xdotool search --sync --onlyvisible --classname quendixtarget");
    windowId = static_cast<std::uint32_t>(std::strtoul(found.c_str(), nullptr, 10));
    ASSERT_NE(windowId, 0u);
  }
  void TearDown() override {
    if (xmessage.state() != QProcess::NotRunning) {
      xmessage.kill();
      xmessage.waitForFinished(2000);
    }
  }

  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  design::PanelEnvironment panels{appearance, options};
  design::RecordingAnnouncer announcer;
  QProcess xmessage;
  std::uint32_t windowId = 0;
};

TEST_F(WindowTargetIntegrationTest, LabelFollowsAMovedWindowAndClosingItClearsTheHighlight) {
  const auto server = std::make_shared<EwmhWindowServer>();
  auto ports = programWindowTargetPorts(
      panels, announcer, std::make_shared<X11ScreenCaptureProvider>(), server,
      std::make_shared<WindowResizer>(server, [] { return true; }));
  auto defaults = UserDefaults::inMemory();
  ports.defaults = defaults.get();
  auto windows = ports.windows;
  auto controller = WindowTargetController::make(std::move(ports));
  int gone = 0;
  int changed = 0;
  controller->onTargetGone = [&] { ++gone; };
  controller->onTargetChanged = [&](const auto&) { ++changed; };

  std::optional<launcher::OnScreenWindow> window;
  ASSERT_TRUE(pumpUntil([&] {
    window = readOnScreenWindow(windows->snapshot(), windowId, *windows);
    return window.has_value();
  }));
  controller->show(*window, false);

  QWidget* label = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (label = topLevel("window-target-label")) != nullptr; }));
  const auto labelX = [&] {
    const auto id = std::to_string(label->winId());
    return shellValue(test::shellOutput("xdotool getwindowgeometry --shell " + id), "X");
  };
  ASSERT_TRUE(pumpUntil([&] { return labelX() == static_cast<long>(window->frame.x) - 3; }))
      << labelX() << " for a window at " << window->frame.x;

  // The scrims cover the screen and let the pointer through to the window.
  QWidget* scrim = topLevel("window-target-scrim");
  ASSERT_TRUE(scrim);
  const auto scrimGeometry =
      test::shellOutput("xdotool getwindowgeometry --shell " + std::to_string(scrim->winId()));
  EXPECT_EQ(shellValue(scrimGeometry, "X"), 0);
  EXPECT_EQ(shellValue(scrimGeometry, "Y"), 0);
  test::shellOutput("xdotool mousemove " + std::to_string(static_cast<int>(window->frame.x) + 20) + " " +
      std::to_string(static_cast<int>(window->frame.maxY()) - 10));
  const auto under = shellValue(test::shellOutput("xdotool getmouse --shell"), "WINDOW");
  EXPECT_NE(under, static_cast<long>(scrim->winId())) << "the scrim takes no input";
  EXPECT_NE(under, static_cast<long>(label->winId()));

  test::shellOutput("xdotool windowmove " + std::to_string(windowId) + " 420 330");
  ASSERT_TRUE(pumpUntil([&] {
    const auto& target = controller->target();
    return target && target->frame.x != window->frame.x &&
           labelX() == static_cast<long>(target->frame.x) - 3;
  })) << "label at "
      << labelX();
  EXPECT_EQ(changed, 0) << "a move is no change of size or title";

  // A preset from the size menu, through the resizer, comes back as a change
  // (xmessage names no process; the X server knows its client's). The
  // following may see the new size before the resize reports back.
  controller->resize(*controller->target(), 640, 480);
  ASSERT_TRUE(pumpUntil(
      [&] { return changed > 0 && defaults->stringForKey("previousWindowSizeKey"); }, 10s))
      << announcer.entries().size();
  EXPECT_EQ(controller->target()->frame.size(), (Size{640, 480}));
  EXPECT_EQ(defaults->stringForKey("previousWindowSizeKey"), "custom_640_480");

  xmessage.kill();
  xmessage.waitForFinished(2000);
  ASSERT_TRUE(pumpUntil([&] { return gone == 1; }));
  EXPECT_FALSE(controller->target());
  EXPECT_FALSE(topLevel("window-target-scrim"));
  EXPECT_FALSE(topLevel("window-target-label"));
  pumpUntil([] { return false; }, 500ms);
  EXPECT_EQ(gone, 1);
}

}  // namespace
}  // namespace quendix::hud
