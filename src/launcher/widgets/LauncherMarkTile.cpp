#include "launcher/widgets/LauncherMarkTile.h"

#include <QHBoxLayout>
#include <QPainter>

#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::launcher {

namespace {
constexpr int kTile = 48;
constexpr double kRadius = 16;
constexpr double kMark = 28;
}  // namespace

LauncherMarkTile::LauncherMarkTile(QWidget* parent) : QWidget(parent) {
  setFixedSize(kTile, kTile);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new design::QuendixMark(kMark, this), 0, Qt::AlignCenter);
}

QColor LauncherMarkTile::tileColor() const {
  return design::toQColor(design::hudPaletteOf(this).selBg);
}

void LauncherMarkTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tileColor());
  painter.drawPath(design::roundedRectPath(QRectF(rect()), kRadius));
}

}  // namespace quendix::launcher
