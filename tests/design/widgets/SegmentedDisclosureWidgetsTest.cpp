#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVariantAnimation>
#include <numbers>

#include "support/qt/QtProbes.h"
#include "design/widgets/Disclosure.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"
#include "design/widgets/SegmentedControl.h"

namespace quendix::design {
namespace {

using test::near;
using test::renderTransparent;

TEST(HUDSegmentedControlTest, FixedChipWidthGivesTheTrayItsSize) {
  HUDSegmentedControl control("Frame rate", {"24", "30 fps", "A much longer title"}, 0, 80.0,
                              nullptr);
  EXPECT_EQ(control.size(), QSize(80 * 3 + 2 * 2 + 4, 30));
  for (QAbstractButton* chip : control.chips()) EXPECT_EQ(chip->size(), QSize(80, 26));
  EXPECT_EQ(control.chips()[1]->pos(), QPoint(84, 2));
  HUDSegmentedControl empty("Nothing", {}, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(empty.size(), QSize(4, 4));
}

TEST(HUDSegmentedControlTest, NoMatchingSelectionShowsNoneRaisedAndAClickSelects) {
  std::vector<int> picked;
  HUDSegmentedControl control("Frame rate", {"30 fps", "60 fps"}, std::nullopt, std::nullopt,
                              [&](int i) { picked.push_back(i); });
  setHUDPalette(&control, HUDPalette::light());
  control.show();
  for (QAbstractButton* chip : control.chips()) EXPECT_FALSE(chip->isChecked());
  const QColor tray = toQColor(HUDPalette::light().segGroup);
  EXPECT_TRUE(near(renderTransparent(control).pixelColor(5, 15), tray));

  QTest::mouseClick(control.chips()[1], Qt::LeftButton);
  QTest::mouseClick(control.chips()[1], Qt::LeftButton);  // the same value again
  EXPECT_EQ(picked, (std::vector<int>{1, 1}));
  EXPECT_EQ(control.selectedIndex(), 1);
  EXPECT_TRUE(control.chips()[1]->isChecked());
  EXPECT_FALSE(control.chips()[0]->isChecked());
  const QPoint inChip = control.chips()[1]->geometry().center();
  EXPECT_TRUE(near(renderTransparent(control).pixelColor(inChip.x(), inChip.y() - 8),
                   toQColor(HUDPalette::light().segOn)));

  QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&control);
  EXPECT_EQ(group->text(QAccessible::Name), "Frame rate");
  QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(control.chips()[1]);
  EXPECT_EQ(chip->text(QAccessible::Name), "60 fps");
  EXPECT_TRUE(chip->state().checked);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(control.chips()[0])->state().checked);
}

TEST(HUDDisclosureTest, ExpandedAtFirstShowsTurnedWithContentAndNoAnimation) {
  int built = 0;
  auto make = [&] {
    ++built;
    return new QLabel("Logs, settings, system");
  };
  HUDDisclosure open("What is sent", true, make, nullptr);
  EXPECT_EQ(built, 1);
  EXPECT_NEAR(open.chevronAngle(), std::numbers::pi / 2, 1e-12);
  EXPECT_EQ(open.turn(), nullptr);
  ASSERT_NE(open.content(), nullptr);
  open.show();
  QApplication::processEvents();
  EXPECT_EQ(open.content()->mapTo(&open, QPoint(0, 0)).x(), 18);
  EXPECT_EQ(open.content()->mapTo(&open, QPoint(0, 0)).y(), open.header()->height() + 4);

  HUDDisclosure closed("What is sent", false, make, nullptr);
  EXPECT_EQ(built, 1);  // not built while collapsed
  EXPECT_EQ(closed.content(), nullptr);
  EXPECT_EQ(closed.chevronAngle(), 0);
  EXPECT_GE(closed.header()->sizeHint().height(), 24);
}

TEST(HUDDisclosureTest, HeaderTogglesTurningTheChevronAtOnceUnderReduceMotion) {
  std::vector<bool> written;
  HUDDisclosure disclosure(
      "What is sent", false, [] { return new QLabel("Logs"); },
      [&](bool e) { written.push_back(e); });
  disclosure.header()->click();
  ASSERT_NE(disclosure.turn(), nullptr);
  EXPECT_EQ(disclosure.turn()->duration(), 150);
  EXPECT_NE(disclosure.content(), nullptr);
  // Collapsing with motion: the content fades out under the chevron's turn
  // and goes when it ends.
  disclosure.header()->click();
  EXPECT_EQ(disclosure.content(), nullptr);
  ASSERT_NE(disclosure.leavingContent(), nullptr);
  auto* turn = const_cast<QVariantAnimation*>(disclosure.turn());
  turn->setCurrentTime(turn->duration());
  EXPECT_EQ(disclosure.leavingContent(), nullptr);
  EXPECT_EQ(disclosure.chevronAngle(), 0);
  disclosure.header()->click();
  turn = const_cast<QVariantAnimation*>(disclosure.turn());
  turn->setCurrentTime(turn->duration());
  EXPECT_NEAR(disclosure.chevronAngle(), std::numbers::pi / 2, 1e-12);
  EXPECT_EQ(disclosure.content()->parentWidget()->graphicsEffect(), nullptr);

  disclosure.setReduceMotion(true);
  disclosure.header()->click();
  EXPECT_EQ(disclosure.turn(), nullptr);
  EXPECT_EQ(disclosure.chevronAngle(), 0);
  EXPECT_EQ(disclosure.content(), nullptr);
  EXPECT_EQ(written, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(disclosure.header())->text(QAccessible::Name),
            "What is sent");
}

TEST(HUDDisclosureTest, RightToLeftTurnsTheOtherWay) {
  HUDDisclosure disclosure(
      "What is sent", false, [] { return new QLabel("Logs"); }, nullptr);
  disclosure.setLayoutDirection(Qt::RightToLeft);
  EXPECT_EQ(disclosure.chevronAngle(), 0);
  disclosure.setExpanded(true);
  EXPECT_NEAR(disclosure.chevronAngle(), -std::numbers::pi / 2, 1e-12);
}

}  // namespace
}  // namespace quendix::design
