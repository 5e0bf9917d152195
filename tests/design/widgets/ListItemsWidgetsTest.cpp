#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QVariantAnimation>
#include <cmath>

#include "support/qt/QtProbes.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/ListItems.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

using test::near;
using test::renderTransparent;

void hover(QWidget& widget) {
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(&widget, &enter);
}

TEST(HUDProgressBarTest, FillFollowsTheClampedFraction) {
  const QColor track = toQColor(HUDPalette::light().track);
  const QColor fill = toQColor(HUDPalette::light().primary);
  struct Case {
    double fraction;
    bool quarterFilled, threeQuartersFilled;
  };
  for (const auto& c : {Case{-0.2, false, false}, Case{1.7, true, true}, Case{0.5, true, false},
                        Case{std::nan(""), true, true}}) {
    HUDProgressBar bar(c.fraction);
    bar.resize(200, 6);
    EXPECT_EQ(bar.height(), 6);
    const QImage image = renderTransparent(bar);
    EXPECT_TRUE(near(image.pixelColor(50, 3), c.quarterFilled ? fill : track)) << c.fraction;
    EXPECT_TRUE(near(image.pixelColor(150, 3), c.threeQuartersFilled ? fill : track)) << c.fraction;
  }
  HUDProgressBar bar(0.5);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&bar)->text(QAccessible::Name), "");
}

TEST(HUDProgressBarTest, FillSlidesUnlessReduceMotionIsOn) {
  HUDProgressBar bar(0.2);
  bar.setFraction(0.8);
  ASSERT_NE(bar.slide(), nullptr);
  EXPECT_EQ(bar.slide()->duration(), 150);
  EXPECT_DOUBLE_EQ(bar.slide()->endValue().toDouble(), 0.8);

  HUDProgressBar still(0.2);
  still.setReduceMotion(true);
  still.setFraction(0.8);
  EXPECT_EQ(still.slide(), nullptr);
  EXPECT_DOUBLE_EQ(still.shownFilled(), 0.8);
}

TEST(HUDListItemTest, SelectedLookSurvivesHoverWhileHoverEasesInOtherwise) {
  QWidget host;
  setHUDPalette(&host, HUDPalette::dark());
  const HUDPalette& hud = HUDPalette::dark();
  auto* selected = new HUDListItem(true, 9, nullptr, &host);
  auto* plain = new HUDListItem(false, 9, nullptr, &host);
  hover(*selected);
  hover(*plain);
  EXPECT_EQ(selected->shownPlate(), toQColor(hud.selBg));
  EXPECT_EQ(selected->fade(), nullptr);
  EXPECT_EQ(selected->palette().color(QPalette::WindowText), toQColor(hud.selFg));
  ASSERT_NE(plain->fade(), nullptr);
  EXPECT_EQ(plain->fade()->duration(), 100);
  EXPECT_EQ(plain->fade()->endValue().value<QColor>(), toQColor(hud.hover));
  EXPECT_EQ(plain->palette().color(QPalette::WindowText), toQColor(hud.fg2));

  auto* still = new HUDListItem(false, 9, nullptr, &host);
  still->setReduceMotion(true);
  hover(*still);
  EXPECT_EQ(still->fade(), nullptr);
  EXPECT_EQ(still->shownPlate(), toQColor(hud.hover));

  host.show();
  auto* later = new HUDListItem(true, 9, nullptr);
  later->setParent(&host);
  later->show();
  EXPECT_EQ(later->shownPlate(), toQColor(hud.selBg))
      << "made before it was placed under the palette";
  EXPECT_EQ(later->palette().color(QPalette::WindowText), toQColor(hud.selFg));
}

TEST(HUDListItemTest, TakesClicksInItsPlateAndShowsTheForcedRingOutside) {
  QWidget host;
  host.resize(300, 100);
  int clicks = 0;
  auto* item = new HUDListItem(
      false, 9, [&] { ++clicks; }, &host);
  item->setGeometry(20, 20, 200, 32);
  item->setForceFocusRing(true);
  host.show();
  QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(1, 1));  // (0, 0) would mean the centre
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(100, 16));
  EXPECT_EQ(clicks, 1);
  ASSERT_NE(item->focusRing(), nullptr);
  EXPECT_TRUE(item->focusRing()->ringVisible());
  EXPECT_EQ(item->focusRing()->geometry(), QRect(18, 18, 204, 36));
}

TEST(HUDBadgeTest, AsWideAsItsTextPlusTwelveAndOneLineHigh) {
  const QString text(40, QLatin1Char('m'));
  HUDBadge badge(text, true);
  const double textWidth = QFontMetricsF(HUDFont::mini()).horizontalAdvance(text);
  EXPECT_EQ(badge.sizeHint(), QSize(static_cast<int>(std::ceil(textWidth + 12)), 18));
  EXPECT_EQ(badge.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(HUDLinkButtonTest, UnderlinedOnlyWhileHoveredAndEnabledIconFourAfterTheTitle) {
  int runs = 0;
  HUDLinkButton link("What's new", HUDIcon::external, [&] { ++runs; });
  HUDLinkButton bare("Terms", std::nullopt, nullptr);
  const double title = QFontMetricsF(HUDFont::bodyMedium()).horizontalAdvance("What's new");
  EXPECT_EQ(link.sizeHint().width(), static_cast<int>(std::ceil(title + 4 + 13)));
  EXPECT_EQ(link.sizeHint().height(), 24);
  EXPECT_EQ(
      bare.sizeHint().width(),
      static_cast<int>(std::ceil(QFontMetricsF(HUDFont::bodyMedium()).horizontalAdvance("Terms"))));
  EXPECT_FALSE(link.isUnderlined());
  hover(link);
  EXPECT_TRUE(link.isUnderlined());
  link.setEnabled(false);
  EXPECT_FALSE(link.isUnderlined());
  link.setEnabled(true);
  link.click();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&link)->text(QAccessible::Name), "What's new");
}

}  // namespace
}  // namespace quendix::design
