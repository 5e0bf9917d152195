#include <gtest/gtest.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include "HUDProbes.h"
#include "support/qt/QtProbes.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/IconButtons.h"
#include "design/widgets/Painting.h"

namespace quendix::design {

using test::near;
using test::onWhite;
using test::renderTransparent;

TEST(HUDIconButtonWidgetTest, SquareCornerPressesButARowOnlyInsideItsRoundedRectangle) {
  QWidget window;
  window.resize(300, 120);
  int closes = 0, picks = 0;
  HUDIconButton close(
      HUDIcon::close, "Close", {.size = 28, .radius = 7, .glyph = 14, .lineWidth = 2},
      [&] { ++closes; }, &window);
  close.move(10, 10);
  close.resize(close.sizeHint());
  HUDRowButton row(
      10, false, [&] { ++picks; }, &window);
  auto* layout = new QHBoxLayout(&row);
  auto* name = new QLabel("Main display", &row);
  layout->addWidget(name);
  row.setGeometry(10, 50, 200, 40);
  window.show();
  ASSERT_EQ(close.size(), QSize(28, 28));

  QTest::mouseClick(&close, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(closes, 1) << "the clear corner of the square";
  QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(picks, 0) << "outside the row's rounded corner";
  QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(6, 20));
  EXPECT_EQ(picks, 1);
  QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(picks, 2) << "the row's own content passes clicks to it";
}

TEST(HUDIconButtonWidgetTest, DisabledButtonsShowNoHoverAndDrawAtFortyPercent) {
  QWidget window;
  window.resize(200, 60);
  test::paintWhite(window);
  HUDIconButton plain(
      HUDIcon::close, "Close", {.size = 28, .radius = 7, .glyph = 14, .lineWidth = 2}, [] {},
      &window);
  plain.setGeometry(10, 10, 28, 28);
  HUDIconButton prominent(
      HUDIcon::close, "Close",
      {.size = 28, .radius = 7, .glyph = 14, .lineWidth = 2, .isProminent = true}, [] {}, &window);
  prominent.setGeometry(60, 10, 28, 28);
  HUDTextIconButton larger(
      "A+", "Larger text (Ctrl++)", 28, 12, [] {}, &window);
  larger.setGeometry(110, 10, 28, 28);
  window.show();
  const HUDPalette& hud = HUDPalette::light();
  for (QWidget* w : std::initializer_list<QWidget*>{&plain, &prominent, &larger}) {
    w->setEnabled(false);
    test::pointerEnters(*w);
  }
  const QImage image = renderTransparent(window);
  EXPECT_TRUE(near(image.pixelColor(13, 13), Qt::white)) << "no hover shade";
  EXPECT_TRUE(near(image.pixelColor(113, 13), Qt::white)) << "no hover shade";
  EXPECT_TRUE(near(image.pixelColor(63, 13), onWhite(toQColor(hud.primary), 0.4)));

  plain.setEnabled(true);
  EXPECT_TRUE(near(renderTransparent(window).pixelColor(13, 13), onWhite(toQColor(hud.hover))));
}

TEST(HUDIconButtonWidgetTest, OnStateChangesOnlyTheSelectedTrait) {
  HUDIconButton button(HUDIcon::close, "Close notes",
                       {.size = 26, .radius = 7, .glyph = 14, .lineWidth = 2}, [] {});
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&button);
  ASSERT_NE(spoken, nullptr);
  EXPECT_FALSE(spoken->state().selected);
  button.setOn(true);
  EXPECT_TRUE(spoken->state().selected);
  EXPECT_EQ(spoken->text(QAccessible::Name), "Close notes");
  EXPECT_EQ(button.toolTip(), "Close notes");

  HUDIconButton renamed(HUDIcon::close, "Close",
                        {.size = 26,
                         .radius = 7,
                         .glyph = 14,
                         .lineWidth = 2,
                         .spokenLabel = QStringLiteral("Close the notes panel")},
                        [] {});
  EXPECT_EQ(renamed.toolTip(), "Close");
  EXPECT_EQ(renamed.accessibleName(), "Close the notes panel");
}

TEST(HUDRowButtonWidgetTest, FocusedRowHasItsRingInsideAndADisabledSelectedRowIsNotDimmed) {
  QWidget window;
  window.resize(240, 80);
  test::paintWhite(window);
  setHUDPalette(&window, HUDPalette::dark());
  HUDRowButton row(
      10, true, [] {}, &window);
  row.setGeometry(20, 20, 200, 40);
  window.show();
  row.setEnabled(false);
  std::vector<FocusRing*> rings;
  for (QObject* child : window.children())
    if (auto* ring = dynamic_cast<FocusRing*>(child)) rings.push_back(ring);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_TRUE(rings[0]->inset());
  row.setForceFocusRing(true);
  EXPECT_EQ(rings[0]->geometry(), row.geometry());

  const QImage image = renderTransparent(window);
  const HUDPalette& hud = HUDPalette::dark();
  const QColor selection = onWhite(toQColor(hud.selBg));
  EXPECT_TRUE(near(image.pixelColor(120, 40), selection)) << "full strength while disabled";
  EXPECT_FALSE(near(image.pixelColor(20, 40), selection)) << "band inside the row's edge";
  EXPECT_FALSE(near(image.pixelColor(21, 40), selection));
  EXPECT_TRUE(near(image.pixelColor(22, 40), selection));
  EXPECT_TRUE(near(image.pixelColor(19, 40), Qt::white));
}

}  // namespace quendix::design
