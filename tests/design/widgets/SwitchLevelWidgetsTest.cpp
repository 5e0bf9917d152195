#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <QVariantAnimation>
#include <chrono>
#include <vector>

#include "design/PercentText.h"
#include "design/widgets/Buttons.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/LevelBars.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Switch.h"
#include "foundation/Clock.h"
#include "support/qt/QtProbes.h"

namespace quendix::design {
namespace {

using test::near;
using test::renderTransparent;
using namespace std::chrono_literals;

TEST(HUDSwitchTest, EachClickHandsOverTheNegationOnce) {
  std::vector<bool> written;
  HUDSwitch toggle("Show countdown", false, [&](bool on) { written.push_back(on); });
  toggle.setReduceMotion(true);
  toggle.resize(toggle.sizeHint());
  EXPECT_EQ(toggle.size(), QSize(34, 24));
  QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(17, 1));  // in the padding
  QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(17, 12));
  EXPECT_EQ(written, (std::vector<bool>{true, false}));
  EXPECT_FALSE(toggle.isOn());
}

TEST(HUDSwitchTest, KnobSlidesOnClickJumpsUnderReduceMotionAndForOutsideChanges) {
  HUDSwitch toggle("Show countdown", false, nullptr);
  toggle.resize(toggle.sizeHint());
  toggle.click();
  ASSERT_NE(toggle.slide(), nullptr);
  EXPECT_EQ(toggle.slide()->duration(), 150);
  EXPECT_DOUBLE_EQ(toggle.slide()->endValue().toDouble(), 1.0);

  HUDSwitch still("Show countdown", false, nullptr);
  still.setReduceMotion(true);
  still.click();
  EXPECT_EQ(still.slide(), nullptr);
  EXPECT_DOUBLE_EQ(still.knobProgress(), 1.0);

  HUDSwitch bound("Show countdown", false, nullptr);
  bound.setOn(true);
  EXPECT_EQ(bound.slide(), nullptr);
  EXPECT_DOUBLE_EQ(bound.knobProgress(), 1.0);
}

TEST(HUDSwitchTest, DisabledIgnoresClicksButStillSpeaksLabelAndValue) {
  int writes = 0;
  HUDSwitch toggle("Launch at login", true, [&](bool) { ++writes; });
  toggle.resize(toggle.sizeHint());
  toggle.setEnabled(false);
  QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(17, 12));
  EXPECT_EQ(writes, 0);
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&toggle);
  EXPECT_EQ(spoken->text(QAccessible::Name), "Launch at login");
  EXPECT_EQ(spoken->text(QAccessible::Value), "On");
  EXPECT_TRUE(spoken->state().checkable);
  EXPECT_TRUE(spoken->state().checked);
  toggle.setOn(false);
  EXPECT_EQ(spoken->text(QAccessible::Value), "Off");
  EXPECT_FALSE(spoken->state().checked);
  // Drawn at 0.4 opacity: the knob's white is faded.
  const QImage image = renderTransparent(toggle);
  EXPECT_NEAR(image.pixelColor(10, 12).alphaF(), 0.4, 0.02);
}

TEST(HUDSpinnerTest, TurnsFromWhenShownUnlessReduceMotionIsOnThen) {
  VirtualClock clock;
  ScopedClock scoped(clock);
  QWidget host;
  setHUDPalette(&host, HUDPalette::dark());
  auto* turning = new HUDSpinner(14, 2, std::nullopt, 0.2, &host);
  auto* still = new HUDSpinner(14, 2, QColor(Qt::red), 0.2, &host);
  still->setReduceMotion(true);
  host.show();
  EXPECT_EQ(turning->strokeColor(), toQColor(HUDPalette::dark().fg));
  EXPECT_EQ(still->strokeColor(), QColor(Qt::red));
  clock.advance(250ms);
  EXPECT_NEAR(turning->angle(), 90, 1e-6);
  EXPECT_TRUE(turning->isTurning());
  EXPECT_FALSE(still->isTurning());
  EXPECT_EQ(still->angle(), 0);
  // Reduce Motion is read only when the spinner came on screen.
  turning->setReduceMotion(true);
  clock.advance(500ms);
  EXPECT_NEAR(turning->angle(), 270, 1e-6);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(turning)->text(QAccessible::Name), "");
}

TEST(HUDLevelBarsTest, RedrawsOnEachLevelAndSpeaksOffWhenInactive) {
  Published<float> level(0.0f);
  HUDLevelBars bars(level, {5, 10, 7, 4}, true);
  bars.resize(bars.sizeHint());
  EXPECT_EQ(bars.size(), QSize(18, 14));
  const QColor ok = toQColor(HUDPalette::light().ok);
  const QColor hair = toQColor(HUDPalette::light().hair);
  // Bar 1 (10 px high) at x 5...8, its middle row at y 9.
  EXPECT_TRUE(near(renderTransparent(bars).pixelColor(6, 9), hair));
  level.set(0.4f);
  EXPECT_TRUE(near(renderTransparent(bars).pixelColor(6, 9), ok));
  EXPECT_TRUE(near(renderTransparent(bars).pixelColor(11, 10), hair));  // bar 2

  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&bars);
  EXPECT_EQ(spoken->text(QAccessible::Name), "Microphone level");
  EXPECT_EQ(spoken->text(QAccessible::Value), QString::fromStdString(percentText(0.4, "")));
  EXPECT_EQ(spoken->childCount(), 0);
  bars.setActive(false);
  EXPECT_EQ(spoken->text(QAccessible::Value), "Off");
  EXPECT_TRUE(near(renderTransparent(bars).pixelColor(6, 9), hair));

  HUDLevelBars empty(level, {}, true);
  EXPECT_EQ(empty.sizeHint(), QSize(0, 14));
}

TEST(MicrophoneLevelValueTest, FollowsTheLevelAndIsEmptyWhileOff) {
  Published<float> level(0.1f);
  DSButton row("Microphone", {}, [] {});
  auto* value = new MicrophoneLevelValue(&row, level, true);
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&row);
  EXPECT_EQ(spoken->text(QAccessible::Value), "Microphone level low");
  level.set(0.6f);
  EXPECT_EQ(spoken->text(QAccessible::Value), "Microphone level high");
  value->setOn(false);
  EXPECT_EQ(spoken->text(QAccessible::Value), "");
}

}  // namespace
}  // namespace quendix::design
