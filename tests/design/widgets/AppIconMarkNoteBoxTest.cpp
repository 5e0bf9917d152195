#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "HUDProbes.h"
#include "support/qt/QtProbes.h"
#include "design/AppIcon.h"
#include "design/widgets/AppIcon.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/NoteBox.h"
#include "design/widgets/Painting.h"

namespace quendix::design {

using test::near;
using test::renderTransparent;

TEST(HUDAppIconWidgetTest, IconIsStretchedAndAMissingIconGivesTheLetteredTile) {
  QImage halves(2, 1, QImage::Format_ARGB32);
  halves.setPixelColor(0, 0, Qt::red);
  halves.setPixelColor(1, 0, Qt::blue);
  HUDAppIcon icon(halves, "Editor", 32, 8);
  icon.resize(icon.sizeHint());
  ASSERT_EQ(icon.size(), QSize(32, 32));
  const QImage drawn = renderTransparent(icon);
  EXPECT_TRUE(near(drawn.pixelColor(2, 1), Qt::red, 8)) << "stretched to the top edge";
  EXPECT_TRUE(near(drawn.pixelColor(29, 30), Qt::blue, 8)) << "and to the bottom";
  EXPECT_EQ(icon.letter(), "");

  HUDAppIcon tile(QImage(),
                  "\xC3\x9F"
                  "rowser",
                  32, 8);
  tile.resize(tile.sizeHint());
  EXPECT_EQ(tile.letter(), "SS");
  const QImage placeholder = renderTransparent(tile);
  EXPECT_EQ(placeholder.pixelColor(0, 0).alpha(), 0) << "rounded corner";
  EXPECT_TRUE(near(placeholder.pixelColor(4, 16), toQColor(kAppIconPlaceholder)));
}

TEST(HUDNoteBoxWidgetTest, BorderLiesInsideTheEdgeOverContentAtZeroPadding) {
  QWidget window;
  window.resize(200, 80);
  test::paintWhite(window);
  setHUDPalette(&window, HUDPalette::light());
  HUDNoteBox box(HUDNoteTone::warn, 10, QMargins(0, 0, 0, 0), &window);
  auto* content = new QWidget;
  content->setAutoFillBackground(true);
  QPalette red;
  red.setColor(QPalette::Window, Qt::red);
  content->setPalette(red);
  box.contentLayout()->addWidget(content);
  box.setGeometry(10, 10, 180, 60);
  window.show();
  const QImage image = renderTransparent(window);
  const QColor line = test::composite(toQColor(HUDPalette::light().warnLine), Qt::red);
  EXPECT_TRUE(near(image.pixelColor(100, 10), line)) << "the border lies over the content's edge";
  EXPECT_TRUE(near(image.pixelColor(100, 11), Qt::red));
  EXPECT_TRUE(near(image.pixelColor(100, 9), Qt::white)) << "nothing outside the box";
  EXPECT_EQ(content->geometry(), QRect(0, 0, 180, 60));
}

}  // namespace quendix::design
