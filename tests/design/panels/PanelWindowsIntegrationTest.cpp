#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "design/HUDContrast.h"
#include "design/panels/DSHUDPanel.h"
#include "design/panels/HUDPanelSupport.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "support/qt/PressCounter.h"
#include "support/qt/XDisplayTest.h"

// Real windows under Xvfb and openbox (scripts/with-test-env.sh), driven by
// xdotool and read with xprop and xwininfo.

namespace quendix::design {
namespace {

using namespace std::chrono_literals;

std::string xprop(WId id, const char* property) {
  return test::shellOutput("xprop -id " + std::to_string(id) + " " + property);
}

// A press counter large enough to aim at.
class PressTarget final : public test::PressCounter {
 public:
  explicit PressTarget(const QString& text) : PressCounter(text) {
    setMinimumSize(160, 80);
    setAlignment(Qt::AlignCenter);
  }
};

class PanelWindowsIntegrationTest : public test::XDisplayTest {
 protected:
  // A normal window that holds the focus, as the user's own window would.
  std::unique_ptr<PressTarget> makeActiveWindow() {
    auto window = std::make_unique<PressTarget>(QStringLiteral("Active"));
    window->setWindowTitle(QStringLiteral("Active window"));
    window->setGeometry(100, 100, 800, 600);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(waitForActive(window->winId()));
    return window;
  }

  std::shared_ptr<DSHUDPanel> makePanel(DSHUDPanel::Kind kind, PressTarget** content) {
    return makeHUDPanel(
        DSHUDPanel::options(kind),
        [&] {
          *content = new PressTarget(QStringLiteral("Panel"));
          return *content;
        },
        panels);
  }

  // The panel's centre on screen, top-left origin.
  static QPoint centreOf(DSHUDPanel& panel) {
    return qtWindow(panel).widget()->geometry().center();
  }
  static void clickAt(QPoint p) {
    test::shellOutput("xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " click 1");
  }

  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  PanelEnvironment panels{appearance, options};
  const HUDPanelSupport& support = panels.support();
};

TEST_F(PanelWindowsIntegrationTest, APanelWithoutKeyKeepsTheActiveWindowAndFloatsOnEveryDesktop) {
  auto active = makeActiveWindow();
  const WId activeId = active->winId();

  PressTarget* content = nullptr;
  auto panel = makePanel(DSHUDPanel::Kind::recordingBar, &content);
  HUDPanelSupport::applyFrame(*panel, {300, 300, 200, 90});
  support.present(panel, true, 4);
  const WId id = qtWindow(*panel).widget()->winId();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(id); }));
  pumpFor(400ms);

  EXPECT_EQ(test::activeWindow(), activeId);
  // Placed where asked, refitted to its content with the top edge kept:
  // 390 up from the bottom of the 1080-high screen.
  const BottomLeftOriginRect frame = panel->window().frame();
  EXPECT_EQ(frame.maxY(), 390);
  const std::string info = test::shellOutput("xwininfo -id " + std::to_string(id));
  EXPECT_NE(info.find("Absolute upper-left X:  300\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Absolute upper-left Y:  690\n"), std::string::npos) << info;
  // On every desktop: _NET_WM_DESKTOP 0xFFFFFFFF, and the sticky state
  // where the window manager has one (openbox has none and drops it).
  const bool wmHasSticky =
      test::shellOutput("xprop -root _NET_SUPPORTED").find("_NET_WM_STATE_STICKY") != std::string::npos;
  const auto isSticky = [&] {
    return xprop(id, "_NET_WM_DESKTOP").find("4294967295") != std::string::npos &&
           (!wmHasSticky ||
            xprop(id, "_NET_WM_STATE").find("_NET_WM_STATE_STICKY") != std::string::npos);
  };
  const std::string state = xprop(id, "_NET_WM_STATE");
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  EXPECT_TRUE(isSticky()) << state << xprop(id, "_NET_WM_DESKTOP");
  EXPECT_NE(xprop(id, "WM_HINTS").find("input focus: False"), std::string::npos);

  // Switching the keyboard on and off changes the live window: it stays
  // mapped, on top and sticky.
  panel->setAllowsKey(true);
  pumpFor(200ms);
  EXPECT_TRUE(test::isViewable(id));
  EXPECT_NE(xprop(id, "WM_HINTS").find("input focus: True"), std::string::npos);
  panel->setAllowsKey(false);
  pumpFor(200ms);
  EXPECT_TRUE(test::isViewable(id));
  EXPECT_NE(xprop(id, "WM_HINTS").find("input focus: False"), std::string::npos);
  EXPECT_TRUE(isSticky());
  EXPECT_NE(xprop(id, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);

  // Clicking it leaves the focus where it was.
  clickAt(centreOf(*panel));
  pumpFor(300ms);
  EXPECT_EQ(test::activeWindow(), activeId);
}

TEST_F(PanelWindowsIntegrationTest, APanelThatAllowsKeyTakesTheKeyboardWhenPresentedAsKey) {
  auto active = makeActiveWindow();
  PressTarget* content = nullptr;
  auto panel = makePanel(DSHUDPanel::Kind::launcher, &content);
  HUDPanelSupport::applyFrame(*panel, {300, 300, 200, 90});
  support.present(panel, true, 4);
  const WId id = qtWindow(*panel).widget()->winId();
  EXPECT_TRUE(pumpUntil([&] { return test::activeWindow() == id; }));
  EXPECT_NE(xprop(id, "WM_HINTS").find("input focus: True"), std::string::npos);
}

TEST_F(PanelWindowsIntegrationTest, APanelAtAlphaZeroLetsClicksThroughWhileMapped) {
  auto below = makeActiveWindow();
  PressTarget* content = nullptr;
  auto panel = makePanel(DSHUDPanel::Kind::uploadNotice, &content);
  HUDPanelSupport::applyFrame(*panel, {400, 500, 200, 100});
  support.present(panel, false, 0);
  const WId id = qtWindow(*panel).widget()->winId();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(id); }));
  pumpFor(300ms);

  clickAt(centreOf(*panel));
  ASSERT_TRUE(pumpUntil([&] { return content->presses == 1; }));
  const int belowBefore = below->presses;

  panel->window().setAlpha(0);
  pumpFor(200ms);
  clickAt(centreOf(*panel));
  EXPECT_TRUE(pumpUntil([&] { return below->presses == belowBefore + 1; }));
  EXPECT_EQ(content->presses, 1);
  EXPECT_TRUE(test::isViewable(id));

  panel->window().setAlpha(1);
  pumpFor(200ms);
  clickAt(centreOf(*panel));
  EXPECT_TRUE(pumpUntil([&] { return content->presses == 2; }));
}

TEST_F(PanelWindowsIntegrationTest, AMovablePanelIsDraggedByTheWindowManager) {
  auto active = makeActiveWindow();
  // Content that leaves presses to the panel's background.
  auto panel = makeHUDPanel(
      DSHUDPanel::options(DSHUDPanel::Kind::recordingBar),
      [] {
        auto* label = new QLabel(QStringLiteral("Drag me"));
        label->setMinimumSize(160, 60);
        return label;
      },
      panels);
  options->setReduceMotion(true);
  support.present(panel, false, 0);
  QWidget* widget = qtWindow(*panel).widget();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(widget->winId()); }));
  HUDPanelSupport::applyFrame(
      *panel, {400, 400, panel->window().frame().width, panel->window().frame().height});
  pumpFor(200ms);
  const BottomLeftOriginRect before = panel->window().frame();
  const QPoint from = centreOf(*panel);
  const auto at = [](QPoint p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); };
  test::shellOutput("xdotool mousemove " + at(from) + " mousedown 1");
  pumpFor(100ms);
  for (int step = 1; step <= 5; ++step) {
    test::shellOutput("xdotool mousemove " + at(from + QPoint(8 * step, 6 * step)));
    pumpFor(50ms);
  }
  test::shellOutput("xdotool mouseup 1");
  // Right 40 and down 30 on screen: up is positive in placement points.
  EXPECT_TRUE(pumpUntil([&] {
    const BottomLeftOriginRect f = panel->window().frame();
    return f.x != before.x && f.y != before.y;
  }));
  pumpFor(200ms);
  const BottomLeftOriginRect after = panel->window().frame();
  EXPECT_NEAR(after.x - before.x, 40, 8);
  EXPECT_NEAR(after.y - before.y, -30, 8);
  EXPECT_EQ(after.size(), before.size());
}

TEST_F(PanelWindowsIntegrationTest, PanelsStackByLevel) {
  PressTarget* lowContent = nullptr;
  PressTarget* highContent = nullptr;
  auto high = makePanel(DSHUDPanel::Kind::areaHint, &highContent);
  auto low = makePanel(DSHUDPanel::Kind::windowLabel, &lowContent);
  HUDPanelSupport::applyFrame(*high, {600, 600, 200, 100});
  HUDPanelSupport::applyFrame(*low, {600, 600, 200, 100});
  options->setReduceMotion(true);
  support.present(high, false, 0);
  support.present(low, false, 0);
  const WId lowId = qtWindow(*low).widget()->winId();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(lowId); }));
  pumpFor(300ms);
  // The level-27 panel stays above the level-3 one shown after it.
  clickAt(centreOf(*high));
  EXPECT_TRUE(pumpUntil([&] { return highContent->presses == 1; }));
  EXPECT_EQ(lowContent->presses, 0);
}

TEST_F(PanelWindowsIntegrationTest, CtrlWClosesAStandardWindowAndCtrlShiftWDoesNot) {
  auto defaults = UserDefaults::inMemory();
  DSStandardWindow::Options o{"Probe window", {420, 260}, std::nullopt, std::nullopt, false, false};
  QLineEdit* field = nullptr;
  auto window = makeStandardWindow(
      o,
      [&] {
        field = new QLineEdit;
        return field;
      },
      appearance, defaults.get(), nullptr);
  // A field that would take the focus when its window becomes active.
  field->setFocus();
  window->show(true, o.size, {320, 200});
  QWidget* widget = standardWindowWidget(*window);
  const WId id = widget->winId();
  ASSERT_TRUE(pumpUntil([&] { return test::activeWindow() == id && widget->isActiveWindow(); }));
  pumpFor(200ms);
  EXPECT_FALSE(field->hasFocus()) << "no text field starts focused";

  // The keys reach the window with a field focused too.
  field->setFocus();

  for (const char* keys : {"ctrl+shift+w", "ctrl+alt+w", "w"}) {
    SCOPED_TRACE(keys);
    test::shellOutput(std::string("xdotool key ") + keys);
    pumpFor(300ms);
    EXPECT_TRUE(widget->isVisible());
  }
  test::shellOutput("xdotool key ctrl+w");
  EXPECT_TRUE(pumpUntil([&] { return !widget->isVisible(); }));
  EXPECT_TRUE(pumpUntil([&] { return !test::isViewable(id); }));

  // Closing released the X window; showing again makes a new one.
  window->show(false, o.size, {320, 200});
  const WId reopened = widget->winId();
  ASSERT_TRUE(pumpUntil([&] { return test::activeWindow() == reopened; }));
  test::shellOutput("xdotool key ctrl+m");
  EXPECT_TRUE(pumpUntil([&] { return widget->isMinimized() && !test::isViewable(reopened); }));
}

TEST_F(PanelWindowsIntegrationTest, AStandardWindowRemembersItsFrame) {
  auto defaults = UserDefaults::inMemory();
  DSStandardWindow::Options o{"Remembered window", {420, 260}, "ProbeWindow",
                              std::nullopt,        false,      false};
  BottomLeftOriginRect moved;
  {
    auto window = makeStandardWindow(o, nullptr, appearance, defaults.get(), nullptr);
    window->show(false, o.size, {320, 200});
    QWidget* widget = standardWindowWidget(*window);
    ASSERT_TRUE(pumpUntil([&] { return test::isViewable(widget->winId()); }));
    pumpFor(300ms);
    const QRect before = widget->frameGeometry();
    // Where the user drags it: the window manager moves it.
    test::shellOutput("xdotool windowmove " + std::to_string(widget->winId()) + " 150 120");
    ASSERT_TRUE(pumpUntil([&] { return widget->frameGeometry() != before; }));
    pumpFor(300ms);
    moved = window->host().frame();
    widget->hide();
  }
  auto again = makeStandardWindow(o, nullptr, appearance, defaults.get(), nullptr);
  QWidget* widget = standardWindowWidget(*again);
  again->host().makeKeyAndOrderFront();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(widget->winId()); }));
  pumpFor(300ms);
  const BottomLeftOriginRect restored = again->host().frame();
  EXPECT_EQ(restored.x, moved.x);
  EXPECT_EQ(restored.y, moved.y);
  EXPECT_EQ(restored.size(), moved.size());
}

}  // namespace
}  // namespace quendix::design
