#include "shell/widgets/StatusIconPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "design/HUDIcon.h"
#include "design/Theme.h"
#include "design/widgets/Painting.h"

namespace quendix {

namespace {

using P = StatusItemPresentation;

void paintMark(QPainter& painter, const QRectF& box) {
  painter.save();
  painter.setPen(Qt::NoPen);
  for (const design::LogoLayer& layer : design::logoLayers()) {
    painter.setBrush(design::toQColor(layer.color));
    painter.drawPath(design::toPainterPath(design::pathInRect(
        layer.path, design::kLogoBox, box.x(), box.y(), box.width(), box.height())));
  }
  painter.restore();
}

// A faint full circle and over it an arc from twelve o'clock clockwise by
// the progress; without progress a quarter ring.
void paintRing(QPainter& painter, const QRectF& box, std::optional<double> progress,
               const QColor& label, double lineWidth) {
  painter.save();
  QColor faint = label;
  faint.setAlphaF(0.2F);
  const QRectF r = box.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(faint, lineWidth));
  painter.drawEllipse(r);
  const double fraction = progress ? std::clamp(*progress, 0.0, 1.0) : 0.25;
  QPen arc(label, lineWidth);
  arc.setCapStyle(Qt::RoundCap);
  painter.setPen(arc);
  // Qt counts sixteenths of a degree, anticlockwise from three o'clock.
  painter.drawArc(r, 90 * 16, -static_cast<int>(fraction * 360 * 16));
  painter.restore();
}

void paintDot(QPainter& painter, const QRectF& rect, const QColor& color) {
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(rect);
  painter.restore();
}

}  // namespace

QColor statusWarningColor(ColorScheme scheme) {
  return design::toQColor(design::Theme::color(design::Theme::ColorToken::warning, scheme));
}

QColor statusRecordingColor(ColorScheme scheme) {
  return design::toQColor(design::Theme::color(design::Theme::ColorToken::recording, scheme));
}

void paintStatusIcon(QPainter& painter, const QRectF& box, const P& p, const QColor& label,
                     ColorScheme scheme, double dotOpacity) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(box.width(), box.height());
  const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  const double unit = side / 22;  // the tray's usual 22-pixel icon
  const QRectF inner = square.adjusted(2 * unit, 2 * unit, -2 * unit, -2 * unit);

  switch (p.image) {
    case P::Image::statusIcon:
      if (!p.title.empty()) {
        // The countdown's digit stands in for the mark.
        QFont font = design::designFont(14 * unit, design::Theme::FontWeight::bold);
        painter.setFont(font);
        painter.setPen(label);
        painter.drawText(square, Qt::AlignCenter, QString::fromStdString(p.title));
      } else {
        paintMark(painter, inner);
      }
      break;
    case P::Image::spacer:
      break;
    case P::Image::pauseGlyph:
      design::paintGlyph(painter, design::HUDIcon::pause, inner, 2, statusWarningColor(scheme));
      break;
    case P::Image::saving:
      paintRing(painter, inner, std::nullopt, label, 2 * unit);
      break;
    case P::Image::uploadRing:
      paintRing(painter, inner, p.ringProgress, label, 2 * unit);
      break;
  }

  if (p.dot == P::Dot::attention) {
    const double d = 6 * unit;
    paintDot(painter, QRectF(square.right() - d - unit, square.top() + unit, d, d),
             statusWarningColor(scheme));
  } else if (p.dot == P::Dot::live) {
    const double d = 10 * unit;
    painter.setOpacity(dotOpacity);
    paintDot(painter, QRectF(square.center().x() - d / 2, square.center().y() - d / 2, d, d),
             statusRecordingColor(scheme));
  }
  painter.restore();
}

QPixmap statusIconPixmap(const P& p, int side, const QColor& label, ColorScheme scheme,
                         double devicePixelRatio, double dotOpacity) {
  const int pixels = static_cast<int>(std::ceil(side * devicePixelRatio));
  QPixmap pixmap(pixels, pixels);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintStatusIcon(painter, QRectF(0, 0, side, side), p, label, scheme, dotOpacity);
  return pixmap;
}

}  // namespace quendix
