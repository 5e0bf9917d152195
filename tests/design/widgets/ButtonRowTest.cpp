#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "support/qt/QtProbes.h"
#include "design/widgets/ButtonRow.h"

namespace quendix::design {
namespace {

// A button stand-in with a fixed ideal size.
class Ideal final : public QWidget {
 public:
  Ideal(QSize hint, bool fills) : hint_(hint) {
    setSizePolicy(fills ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return hint_; }

 private:
  QSize hint_;
};

}  // namespace

TEST(HUDButtonRowWidgetTest, EqualSlotsSideBySideThenStackedWhenNarrow) {
  QWidget window;
  window.resize(400, 100);
  HUDButtonRow row(8, &window);
  auto* cancel = new Ideal({80, 28}, true);
  auto* start = new Ideal({120, 28}, true);
  row.addButton(cancel);
  row.addButton(start);
  EXPECT_EQ(row.sizeHint(), QSize(248, 28));
  row.setGeometry(0, 0, 300, 28);
  window.show();
  EXPECT_EQ(cancel->geometry(), QRect(0, 0, 146, 28));
  EXPECT_EQ(start->geometry(), QRect(154, 0, 146, 28));

  EXPECT_EQ(row.heightForWidth(247), 64);
  row.setGeometry(0, 0, 247, 64);
  EXPECT_EQ(cancel->geometry(), QRect(0, 0, 247, 28));
  EXPECT_EQ(start->geometry(), QRect(0, 36, 247, 28));
}

TEST(HUDButtonRowWidgetTest, FixedButtonKeepsItsWidthAtTheLeadingEdgeOfItsSlot) {
  for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    QWidget window;
    window.resize(400, 100);
    HUDButtonRow row(8, &window);
    row.setLayoutDirection(direction);
    auto* fixed = new Ideal({80, 20}, false);
    auto* flexible = new Ideal({120, 28}, true);
    row.addButton(fixed);
    row.addButton(flexible);
    row.setGeometry(0, 0, 300, 28);
    window.show();
    const QRect expected =
        direction == Qt::LeftToRight ? QRect(0, 4, 80, 20) : QRect(220, 4, 80, 20);
    EXPECT_EQ(fixed->geometry(), expected) << "direction " << direction;
  }
}

TEST(HUDButtonRowWidgetTest, RowInAColumnTakesTheStackedHeightWhenNarrow) {
  QWidget column;
  auto* layout = new QVBoxLayout(&column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* row = new HUDButtonRow(8);
  row->addButton(new Ideal({80, 28}, true));
  row->addButton(new Ideal({120, 28}, true));
  layout->addWidget(row);
  layout->addStretch();
  column.resize(200, 200);
  column.show();
  EXPECT_EQ(row->height(), 64);
  column.resize(400, 200);
  EXPECT_EQ(row->height(), 28);
  EXPECT_EQ(row->width(), 400);
}

}  // namespace quendix::design
