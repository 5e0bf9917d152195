#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "HUDProbes.h"
#include "support/qt/QtProbes.h"
#include "design/widgets/CheckboxToggle.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {

using test::near;
using test::onWhite;
using test::renderTransparent;

TEST(HUDCheckboxWidgetTest, HoverBorderIsFaintOnlyWhenOffAndEnabled) {
  const HUDPalette& hud = HUDPalette::light();
  struct Case {
    bool on, enabled;
    QColor border;
  };
  const Case cases[] = {
      {false, true, onWhite(toQColor(hud.faint))},
      {false, false, onWhite(toQColor(hud.cborder), 0.4)},
      {true, true, onWhite(toQColor(hud.primary))},
  };
  for (const auto& c : cases) {
    QWidget window;
    window.resize(300, 60);
    test::paintWhite(window);
    HUDCheckbox box("Show clicks", &window);
    box.setGeometry(10, 10, 200, 30);
    box.setChecked(c.on);
    box.setEnabled(c.enabled);
    window.show();
    const QPoint edge = QPoint(10, 10) + box.boxRect().topLeft().toPoint() + QPoint(0, 8);
    const QColor atRest = renderTransparent(window).pixelColor(edge);
    test::pointerEnters(box);
    ASSERT_TRUE(box.isHovered());
    EXPECT_TRUE(near(renderTransparent(window).pixelColor(edge), c.border, 3))
        << "on " << c.on << " enabled " << c.enabled;
    if (c.on || !c.enabled) {
      EXPECT_EQ(renderTransparent(window).pixelColor(edge), atRest);
    }
  }
}

TEST(HUDCheckboxWidgetTest, LabelClicksToggleUnlessDisabledAndTheValueIsSpoken) {
  QWidget window;
  window.resize(300, 60);
  HUDCheckbox box("Show clicks", &window);
  box.setGeometry(10, 10, 200, 30);
  window.show();
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&box);
  ASSERT_NE(spoken, nullptr);
  EXPECT_EQ(spoken->role(), QAccessible::CheckBox);
  EXPECT_EQ(spoken->text(QAccessible::Name), "Show clicks");
  EXPECT_EQ(spoken->text(QAccessible::Value), "Unchecked");

  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(60, 8));
  EXPECT_TRUE(box.isChecked()) << "a click on the label text";
  EXPECT_EQ(spoken->text(QAccessible::Value), "Checked");
  EXPECT_TRUE(spoken->state().checked);
  box.setEnabled(false);
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(box.isChecked());
}

TEST(HUDCheckboxWidgetTest, WrappedLabelKeepsTheBoxOnTheFirstLineAndTheRingAroundIt) {
  QWidget window;
  window.resize(300, 200);
  HUDCheckbox box("Remember the microphone and the camera for the next recording", &window);
  const int oneLine = box.sizeHint().height();
  EXPECT_GT(box.heightForWidth(120), oneLine);
  box.setGeometry(10, 10, 120, box.heightForWidth(120));
  window.show();
  const QRectF square = box.boxRect();
  EXPECT_EQ(square.size(), QSizeF(16, 16));
  EXPECT_LT(square.top(), 4) << "level with the first line";

  box.setForceFocusRing(true);
  FocusRing* ring = nullptr;
  for (QObject* child : window.children())
    if (auto* r = dynamic_cast<FocusRing*>(child)) ring = r;
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(ring->ringVisible());
  EXPECT_EQ(ring->geometry(), square.toAlignedRect().translated(10, 10).adjusted(-2, -2, 2, 2));
}

}  // namespace quendix::design
