#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "design/Announcer.h"
#include "design/HUDContrast.h"
#include "design/panels/CaptureExclusion.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/widgets/Buttons.h"
#include "design/widgets/Toasts.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "platform/x11/EwmhConnection.h"
#include "shell/AppUpdater.h"
#include "shell/widgets/MenuBarToastPanel.h"
#include "shell/widgets/ShellHiddenShortcut.h"
#include "shell/widgets/UpdateWindow.h"
#include "support/qt/PressCounter.h"
#include "support/qt/XDisplayTest.h"

// Real windows under Xvfb and openbox (scripts/with-test-env.sh), driven by
// xdotool and read with xwininfo.

namespace quendix {
namespace {

using namespace std::chrono_literals;

class ShellWindowsIntegrationTest : public test::XDisplayTest {
 protected:
  // A normal window that holds the focus, as the user's own window would.
  std::unique_ptr<QLabel> makeActiveWindow(const QString& title, QRect geometry) {
    auto window = std::make_unique<QLabel>(title);
    window->setWindowTitle(title);
    window->setGeometry(geometry);
    window->show();
    activate(*window);
    return window;
  }
  void activate(QWidget& window) {
    window.activateWindow();
    ASSERT_TRUE(waitForActive(window.winId()));
    ASSERT_TRUE(pumpUntil([&] { return window.isActiveWindow(); }));
  }
};

TEST_F(ShellWindowsIntegrationTest, TheToastPanelNeverTakesTheFocus) {
  auto user = makeActiveWindow(QStringLiteral("User window"), {100, 200, 600, 400});
  const unsigned long before = test::activeWindow();

  design::RecordingAnnouncer announcer;
  design::QtScreens screens;
  design::CaptureExclusion exclusion;
  QtShellToasts toasts(announcer, std::make_shared<FakeDisplayOptions>(), screens, exclusion);
  for (const char* title : {"Link copied", "Report sent", "Shortcuts restored to defaults"})
    toasts.show(title, std::nullopt, design::ToastKind::info);
  ASSERT_NE(toasts.panel(), nullptr);
  QWidget* panel = toasts.panel()->widget();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(panel->winId()); }));
  pumpFor(300ms);
  EXPECT_EQ(test::activeWindow(), before) << "showing the panel";
  EXPECT_TRUE(user->isActiveWindow());
  // Above, asks for no input focus, and on every desktop (with the sticky
  // state where the window manager has one; openbox has none and drops it).
  const std::string state = test::shellOutput("xprop -id " + std::to_string(panel->winId()) +
                                " _NET_WM_STATE _NET_WM_DESKTOP WM_HINTS");
  const bool wmHasSticky =
      test::shellOutput("xprop -root _NET_SUPPORTED").find("_NET_WM_STATE_STICKY") != std::string::npos;
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  EXPECT_NE(state.find("input focus: False"), std::string::npos) << state;
  EXPECT_NE(state.find("4294967295"), std::string::npos) << state;
  if (wmHasSticky) {
    EXPECT_NE(state.find("_NET_WM_STATE_STICKY"), std::string::npos) << state;
  }

  // A click on a card (away from its buttons) leaves the focus where it was.
  auto views = toasts.panel()->stack()->views();
  ASSERT_FALSE(views.empty());
  const QPoint onCard = views.front()->mapToGlobal(QPoint(60, 14));
  test::shellOutput("xdotool mousemove " + std::to_string(onCard.x()) + " " + std::to_string(onCard.y()) +
      " click 1");
  pumpFor(300ms);
  EXPECT_EQ(test::activeWindow(), before) << "clicking the panel";

  toasts.show("Another", std::nullopt, design::ToastKind::success);
  pumpFor(200ms);
  EXPECT_EQ(test::activeWindow(), before) << "a toast to a shown panel";

  // Ordered out and in again: the same X window, still left out of captures.
  const WId id = panel->winId();
  toasts.panel()->orderOut();
  ASSERT_TRUE(pumpUntil([&] { return !test::isViewable(id); }));
  toasts.show("Once more", std::nullopt, design::ToastKind::info);
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(panel->winId()); }));
  EXPECT_EQ(panel->winId(), id);
  EXPECT_TRUE(exclusion.contains(static_cast<std::uint32_t>(id)));
  pumpFor(200ms);
  EXPECT_EQ(test::activeWindow(), before) << "ordering in again";
  test::shellOutput("xdotool mousemove 5 5");
}

TEST_F(ShellWindowsIntegrationTest, ClicksBesideTheToastsReachTheWindowBelow) {
  design::RecordingAnnouncer announcer;
  design::QtScreens screens;
  design::CaptureExclusion exclusion;
  QtShellToasts toasts(announcer, std::make_shared<FakeDisplayOptions>(), screens, exclusion);
  toasts.present("Link copied", std::nullopt, design::ToastKind::success);
  QWidget* panel = toasts.panel()->widget();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(panel->winId()); }));
  const QRect area = panel->geometry();

  // A window of the user's under the whole panel, raised below it.
  test::PressCounter below(QStringLiteral("Below"));
  below.setWindowTitle(QStringLiteral("Below"));
  below.setGeometry(area.adjusted(-50, -50, 50, 50));
  below.show();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(below.winId()); }));
  toasts.present("Report sent", std::nullopt, design::ToastKind::success);  // back on top
  pumpFor(300ms);

  const QPoint beside(area.center().x(), area.bottom() - 10);  // under the two cards
  test::shellOutput("xdotool mousemove " + std::to_string(beside.x()) + " " + std::to_string(beside.y()) +
      " click 1");
  EXPECT_TRUE(pumpUntil([&] { return below.presses == 1; }));

  auto views = toasts.panel()->stack()->views();
  ASSERT_EQ(views.size(), 2u);
  const QPoint onCard = views.front()->mapToGlobal(QPoint(60, 14));
  test::shellOutput("xdotool mousemove " + std::to_string(onCard.x()) + " " + std::to_string(onCard.y()) +
      " click 1");
  pumpFor(300ms);
  EXPECT_EQ(below.presses, 1) << "a card takes its own clicks";
  test::shellOutput("xdotool mousemove 5 5");
}

// The toast panel stands at the status bar's level: a toast brings it
// above the user's windows but not above a countdown or an area's panels.
TEST_F(ShellWindowsIntegrationTest, ANewToastStaysUnderPanelsOfAHigherLevel) {
  auto appearance = std::make_shared<FakeAppearanceSource>();
  auto options = std::make_shared<FakeDisplayOptions>();
  design::PanelEnvironment panels{appearance, options};
  design::DSHUDPanel::WindowSettings settings;
  settings.level = design::DSHUDPanel::aboveStatusBarLevel;
  settings.initialFrame = {800, 600, 200, 100};
  auto above = design::QtPanelWindow::create(settings, new QLabel(QStringLiteral("Above")), panels);
  above->orderFront(false);
  const WId aboveId = above->widget()->winId();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(aboveId); }));

  design::RecordingAnnouncer announcer;
  QtShellToasts toasts(announcer, options, panels.screens(), panels.captureExclusion());
  // The first toast maps the panel, which the window manager puts on top.
  toasts.present("Link copied", std::nullopt, design::ToastKind::success);
  const WId toastId = toasts.panel()->widget()->winId();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(toastId); }));
  pumpFor(300ms);

  // Top to bottom, as the window manager stacks its clients.
  x11::EwmhConnection ewmh;
  ASSERT_NE(ewmh.connect(), nullptr);
  const std::vector<xcb_window_t> order = ewmh.clients();
  const auto at = [&](WId id) {
    return std::find(order.begin(), order.end(), static_cast<xcb_window_t>(id)) - order.begin();
  };
  ASSERT_LT(at(aboveId), static_cast<long>(order.size()));
  ASSERT_LT(at(toastId), static_cast<long>(order.size()));
  EXPECT_LT(at(aboveId), at(toastId)) << "the level-27 panel stays on top";
}

TEST_F(ShellWindowsIntegrationTest, ShowingTheUpdateWindowAgainBringsTheSameWindowForward) {
  auto defaults = UserDefaults::inMemory();
  AppUpdaterPorts ports;
  ports.defaults = defaults.get();
  ports.shortVersion = "2.9";
  ports.buildNumber = "42";
  AppUpdater updater(std::move(ports));
  UpdateWindow window(updater, std::make_shared<FakeAppearanceSource>(), defaults.get());
  window.show();
  QWidget* widget = window.widget();
  ASSERT_NE(widget, nullptr);
  const WId id = widget->winId();
  ASSERT_TRUE(pumpUntil([&] { return test::activeWindow() == id; }));

  auto user = makeActiveWindow(QStringLiteral("User window"), {100, 200, 600, 400});
  window.show();
  EXPECT_TRUE(pumpUntil([&] { return test::activeWindow() == id; })) << "brought forward";

  window.view()->closeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !test::isViewable(id); }));
  activate(*user);
  window.show();
  EXPECT_EQ(window.widget(), widget);
  // Closing released the X window; showing again makes a new one.
  const WId reopened = widget->winId();
  EXPECT_TRUE(pumpUntil([&] { return test::activeWindow() == reopened; })) << "the closed window again";
}

TEST_F(ShellWindowsIntegrationTest, AHiddenShortcutFiresOnlyWhileItsWindowIsKey) {
  int settingsKeys = 0;
  int otherKeys = 0;
  auto settings = makeActiveWindow(QStringLiteral("Settings"), {100, 100, 400, 300});
  new ShellHiddenShortcut(
      QKeySequence(Qt::CTRL | Qt::Key_1), [&] { ++settingsKeys; }, settings.get());
  auto other = makeActiveWindow(QStringLiteral("Other"), {600, 100, 400, 300});
  new ShellHiddenShortcut(
      QKeySequence(Qt::CTRL | Qt::Key_2), [&] { ++otherKeys; }, other.get());

  activate(*settings);
  test::shellOutput("xdotool key ctrl+1");
  ASSERT_TRUE(pumpUntil([&] { return settingsKeys == 1; }));
  test::shellOutput("xdotool key ctrl+2");
  pumpFor(300ms);
  EXPECT_EQ(otherKeys, 0) << "the other window's shortcut while Settings is key";

  activate(*other);
  test::shellOutput("xdotool key ctrl+1");
  pumpFor(300ms);
  EXPECT_EQ(settingsKeys, 1) << "Settings is not key";
  test::shellOutput("xdotool key ctrl+2");
  EXPECT_TRUE(pumpUntil([&] { return otherKeys == 1; }));

  activate(*settings);
  test::shellOutput("xdotool key ctrl+1");
  EXPECT_TRUE(pumpUntil([&] { return settingsKeys == 2; }));
}

}  // namespace
}  // namespace quendix
