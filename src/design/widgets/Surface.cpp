#include "design/widgets/Surface.h"

#include <QChildEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QResizeEvent>
#include <algorithm>

#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {

// Above the content: the edge is drawn over whatever reaches the outline.
class HUDSurface::Edge final : public QWidget {
 public:
  explicit Edge(HUDSurface* surface) : QWidget(surface), surface_(surface) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HUDPalette& p = surface_->palette_;
    const double r = surface_->cornerRadius_;
    const QRectF outer(rect());
    strokeInside(painter, outer, r, 1, toQColor(p.outerRing));
    strokeInside(painter, outer.adjusted(1, 1, -1, -1), std::max(0.0, r - 1), 1,
                 toQColor(p.innerRing));
  }

 private:
  HUDSurface* surface_;
};

HUDSurface::HUDSurface(double cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {
  setAttribute(Qt::WA_TranslucentBackground);
  edge_ = new Edge(this);
  applyPalette();
}

void HUDSurface::setPalette(const HUDPalette& palette) {
  if (palette == palette_) return;
  palette_ = palette;
  applyPalette();
}

void HUDSurface::follow(HUDTheme& theme) {
  setPalette(theme.palette());
  themeSubscription_ = theme.subscribe([this](const HUDPalette& p) { setPalette(p); });
}

void HUDSurface::applyPalette() {
  QPalette qp = QWidget::palette();
  const QColor fg = toQColor(palette_.fg);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    qp.setColor(role, fg);
  qp.setColor(QPalette::Window, toQColor(palette_.panel));
  QWidget::setPalette(qp);
  setHUDPalette(this, palette_);
  // What is drawn inside matches the palette's lightness, also when a light
  // palette is shown on a dark desktop.
  applyColorScheme(this, palette_.colorScheme());
  edge_->update();
}

void HUDSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(palette_.panel));
  painter.drawPath(roundedRectPath(QRectF(rect()), cornerRadius_));
}

void HUDSurface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  edge_->setGeometry(rect());
  edge_->raise();
  // Children are cut at the outline (the mask is pixel-exact, not smoothed;
  // the edge rings drawn over it hide the steps).
  const QPainterPath outline = roundedRectPath(QRectF(rect()), cornerRadius_);
  QWidget::setMask(QRegion(outline.toFillPolygon().toPolygon(), Qt::WindingFill));
}

void HUDSurface::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->type() == QEvent::ChildAdded && edge_ != nullptr) edge_->raise();
}

}  // namespace quendix::design
