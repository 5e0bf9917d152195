#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "HUDProbes.h"
#include "support/qt/QtProbes.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Surface.h"

namespace quendix::design {
namespace {

using test::near;
using test::onWhite;
using test::renderTransparent;

// A focusable square that counts presses.
class Probe final : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

struct Scene {
  Scene() : window(), control(&window) {
    window.resize(120, 80);
    test::paintWhite(window);
    control.setFocusPolicy(Qt::StrongFocus);
    control.setGeometry(40, 20, 40, 40);
  }
  QWidget window;
  Probe control;
};

}  // namespace

TEST(HUDFocusRingWidgetTest, InsetRingPaintsInsideTheControlAndOuterRingOutside) {
  for (bool inset : {false, true}) {
    Scene scene;
    setHUDPalette(&scene.window, HUDPalette::dark());
    FocusRing* ring = FocusRing::hud(&scene.control, 0, inset);
    ring->setForced(true);
    scene.window.show();
    const QImage image = renderTransparent(scene.window);
    const QColor band = onWhite(toQColor(HUDPalette::dark().focusRing));
    const int midY = 40;
    const int first = inset ? 40 : 38;
    for (int x : {first, first + 1})
      EXPECT_TRUE(near(image.pixelColor(x, midY), band)) << "inset " << inset << " x " << x;
    EXPECT_TRUE(near(image.pixelColor(first - 1, midY), Qt::white)) << "inset " << inset;
    EXPECT_TRUE(near(image.pixelColor(first + 2, midY), Qt::white)) << "inset " << inset;
    if (inset) {
      EXPECT_TRUE(near(image.pixelColor(40, 20), band)) << "square corners inside a square control";
    }

    QTest::mouseClick(scene.window.windowHandle(), Qt::LeftButton, {}, QPoint(40, midY));
    EXPECT_EQ(scene.control.presses, 1) << "the ring lets clicks through, inset " << inset;
  }
}

TEST(HUDFocusRingWidgetTest, FollowsFocusThePaletteAndTheControlsParent) {
  HUDSurface surface(12);  // outlives the scene, which it takes the control from
  Scene scene;
  scene.window.show();
  QApplication::setActiveWindow(&scene.window);
  FocusRing* ring = FocusRing::hud(&scene.control, 4);
  scene.control.clearFocus();
  EXPECT_FALSE(ring->isVisible());
  scene.control.setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(ring->isVisible());
  EXPECT_EQ(ring->geometry(), QRect(38, 18, 44, 44));
  EXPECT_TRUE(near(renderTransparent(scene.window).pixelColor(38, 40),
                   onWhite(toQColor(HUDPalette::light().focusRing))))
      << "light palette without one installed";

  setHUDPalette(&scene.window, HUDPalette::darkIncreasedContrast());
  EXPECT_TRUE(near(renderTransparent(scene.window).pixelColor(38, 40),
                   onWhite(toQColor(HUDPalette::darkIncreasedContrast().focusRing))));

  surface.resize(120, 80);
  surface.setPalette(HUDPalette::dark());
  scene.control.setParent(&surface);
  EXPECT_EQ(ring->parentWidget(), &surface);
  EXPECT_EQ(&hudPaletteOf(&scene.control), &hudPaletteOf(&surface));
  EXPECT_EQ(hudPaletteOf(&scene.control), HUDPalette::dark());
  scene.control.clearFocus();
  EXPECT_FALSE(ring->ringVisible());
}

}  // namespace quendix::design
