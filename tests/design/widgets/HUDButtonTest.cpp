#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>
#include <QVariantAnimation>

#include "HUDProbes.h"
#include "support/qt/QtProbes.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

using test::near;
using test::onWhite;
using test::renderTransparent;

HUDButtonStyle standardStyle(HUDButtonStyle::Kind kind) {
  return {kind, 28, 12, 12, 8, 13, Theme::FontWeight::medium, 6, false, 0.4};
}

}  // namespace

TEST(HUDButtonTest, DisabledFocusedButtonShowsAnUndimmedRingOverADimmedPlate) {
  QWidget window;
  window.resize(200, 80);
  test::paintWhite(window);
  HUDButton button(
      "Stop", standardStyle(HUDButtonStyle::Kind::primary), [] {}, &window);
  button.setGeometry(40, 20, 100, 28);
  window.show();
  button.setEnabled(false);
  button.setForceFocusRing(true);
  const QImage image = renderTransparent(window);
  const HUDPalette& hud = HUDPalette::light();
  EXPECT_TRUE(near(image.pixelColor(44, 34), onWhite(toQColor(hud.primary), 0.4)));
  EXPECT_TRUE(near(image.pixelColor(38, 34), onWhite(toQColor(hud.focusRing))));
  EXPECT_TRUE(near(image.pixelColor(39, 34), onWhite(toQColor(hud.focusRing))));
  EXPECT_TRUE(near(image.pixelColor(37, 34), Qt::white));
}

TEST(HUDButtonTest, ClearPlateTakesClicksInsideItsRoundedOutlineOnly) {
  QWidget window;
  window.resize(200, 80);
  int runs = 0;
  HUDButton button(
      "Cancel", standardStyle(HUDButtonStyle::Kind::ghost), [&] { ++runs; }, &window);
  button.setGeometry(10, 10, 100, 28);
  window.show();
  EXPECT_EQ(renderTransparent(button).pixelColor(4, 14).alpha(), 0) << "no plate at rest";
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, 14));
  EXPECT_EQ(runs, 1);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(runs, 1) << "the corner outside the radius is not the button";
}

TEST(HUDButtonTest, PlateIsLabelPlusInsetsUnlessFullWidth) {
  HUDButton plain("Start", standardStyle(HUDButtonStyle::Kind::outline), [] {});
  const QFontMetricsF metrics(designFont(13, Theme::FontWeight::medium));
  EXPECT_EQ(plain.sizeHint(),
            QSize(static_cast<int>(std::ceil(24 + metrics.horizontalAdvance("Start"))), 28));

  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  layout->setContentsMargins(0, 0, 0, 0);
  HUDButtonStyle wide = standardStyle(HUDButtonStyle::Kind::outline);
  wide.fullWidth = true;
  auto* button = new HUDButton("Start", wide, [] {});
  layout->addWidget(button);
  row.resize(400, 40);
  row.show();
  EXPECT_EQ(button->width(), 400);
  EXPECT_EQ(button->height(), 28);

  button->setText("Start recording the whole screen now");
  button->resize(120, 28);
  EXPECT_DOUBLE_EQ(button->shownLabelScale(), 11.0 / 13) << "shrinks, then truncates";
}

TEST(HUDButtonTest, HoverShadesOnlyWhileEnabledAndEasesUnlessReduceMotion) {
  QWidget window;
  window.resize(200, 80);
  HUDButton button(
      "Go", standardStyle(HUDButtonStyle::Kind::primary), [] {}, &window);
  button.setGeometry(10, 10, 100, 28);
  window.show();
  const HUDPalette& hud = HUDPalette::light();

  button.setEnabled(false);
  test::pointerEnters(button);
  ASSERT_TRUE(button.isHovered()) << "the pointer is followed while disabled";
  EXPECT_EQ(button.shownPlate(), toQColor(hud.primary));
  EXPECT_EQ(button.plateTransition(), nullptr);

  button.setEnabled(true);
  const QVariantAnimation* fade = button.plateTransition();
  ASSERT_NE(fade, nullptr) << "enabled under the pointer: turns active";
  EXPECT_EQ(fade->duration(), 150);
  EXPECT_EQ(fade->endValue().value<QColor>(), toQColor(hud.primaryHover));

  button.setReduceMotion(true);
  EXPECT_EQ(button.shownPlate(), toQColor(hud.primaryHover));
  test::pointerLeaves(button);
  EXPECT_EQ(button.plateTransition(), nullptr);
  EXPECT_EQ(button.shownPlate(), toQColor(hud.primary));

  setHUDPalette(&window, HUDPalette::dark());
  EXPECT_EQ(button.shownPlate(), toQColor(HUDPalette::dark().primary));

  auto* later = new HUDButton("Later", standardStyle(HUDButtonStyle::Kind::primary), [] {});
  later->setParent(&window);
  later->show();
  EXPECT_EQ(later->shownPlate(), toQColor(HUDPalette::dark().primary))
      << "made before it was placed under the palette";
}

}  // namespace quendix::design
