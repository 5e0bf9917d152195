#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>

#include "design/widgets/Painting.h"
#include "recording_hud/widgets/SelectionCanvas.h"
#include "support/qt/QtProbes.h"

namespace quendix::hud {
namespace {

// A 400 × 300 canvas with a 100 × 50 cutout whose bottom-left corner is at
// (100, 100), that is Qt's (100, 150)–(200, 200).
class SelectionCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas.resize(400, 300);
    state.cutout = BottomLeftOriginRect{100, 100, 100, 50};
    state.showsHandles = true;
  }
  QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

  SelectionCanvasWidget canvas;
  SelectionCanvasState state;
  QColor scrim = design::toQColor(design::HUDPalette::light().areaScrim);
  QColor primary = design::toQColor(design::HUDPalette::light().primary);
};

TEST_F(SelectionCanvasTest, ScrimOutsideClearInsideOutlineAndHandlesAround) {
  canvas.setState(state);
  const QImage image = test::renderTransparent(canvas);
  EXPECT_TRUE(test::near(at(image, 10, 10), scrim));
  EXPECT_TRUE(test::near(at(image, 390, 290), scrim));
  EXPECT_EQ(at(image, 150, 175).alpha(), 0) << "the cutout stays clear";
  EXPECT_EQ(at(image, 110, 190).alpha(), 0);
  EXPECT_EQ(at(image, 130, 199).alpha(), 0) << "the outline lies outside the cutout";
  EXPECT_TRUE(test::near(at(image, 130, 200), primary, 40));
  EXPECT_TRUE(test::near(at(image, 130, 149), primary, 40));
  EXPECT_TRUE(test::near(at(image, 150, 200), QColor(Qt::white), 60))
      << "the bottom handle's centre";
}

TEST_F(SelectionCanvasTest, NoOutlineHandlesOrLabelAtWidthZero) {
  state.outlineWidth = 0;
  state.sizeLabel = "100 × 50";
  canvas.setState(state);
  const QImage image = test::renderTransparent(canvas);
  EXPECT_EQ(at(image, 150, 175).alpha(), 0);
  for (const QPoint p : {QPoint(99, 175), QPoint(200, 175), QPoint(99, 201), QPoint(150, 140),
                         QPoint(104, 140)}) {
    EXPECT_TRUE(test::near(at(image, p.x(), p.y()), scrim)) << p.x() << "," << p.y();
  }

  canvas.setState({});
  const QImage whole = test::renderTransparent(canvas);
  EXPECT_TRUE(test::near(at(whole, 150, 175), scrim)) << "no cutout: all dimmed";
}

TEST_F(SelectionCanvasTest, OverlayKeysMapCtrlAToTheWholeDisplay) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<AreaKey> expected;
  };
  const Case cases[] = {
      {Qt::Key_A, Qt::ControlModifier, AreaKey::selectAll},
      {Qt::Key_A, Qt::NoModifier, std::nullopt},
      {Qt::Key_Return, Qt::NoModifier, AreaKey::returnKey},
      {Qt::Key_Enter, Qt::KeypadModifier, AreaKey::enter},
      {Qt::Key_Left, Qt::ShiftModifier, AreaKey::left},
      {Qt::Key_Escape, Qt::NoModifier, AreaKey::escape},
      {Qt::Key_B, Qt::ControlModifier, std::nullopt},
  };
  for (const auto& c : cases) {
    QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
    EXPECT_EQ(areaKey(event), c.expected) << c.key;
  }
}

}  // namespace
}  // namespace quendix::hud
