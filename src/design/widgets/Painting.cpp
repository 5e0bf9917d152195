#include "design/widgets/Painting.h"

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QVariant>
#include <QWidget>

namespace quendix::design {
namespace {

class PainterPathSink final : public PathSink {
 public:
  explicit PainterPathSink(QPainterPath& path) : path_(path) {}
  void moveTo(PathPoint p) override { path_.moveTo(p.x, p.y); }
  void lineTo(PathPoint p) override { path_.lineTo(p.x, p.y); }
  void quadTo(PathPoint c, PathPoint p) override { path_.quadTo(c.x, c.y, p.x, p.y); }
  void cubicTo(PathPoint c1, PathPoint c2, PathPoint p) override {
    path_.cubicTo(c1.x, c1.y, c2.x, c2.y, p.x, p.y);
  }
  void close() override { path_.closeSubpath(); }

 private:
  QPainterPath& path_;
};

QFont::Weight qtWeight(Theme::FontWeight weight) {
  return static_cast<QFont::Weight>(Theme::fontWeightValue(weight));
}

}  // namespace

QColor toQColor(Color c) {
  QColor q(c.red, c.green, c.blue);
  q.setAlphaF(c.alpha);
  return q;
}

namespace {
constexpr const char* kSchemeProperty = "quendixColorScheme";
}  // namespace

QEasingCurve easeOutCurve() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

ColorScheme colorSchemeOf(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    const QVariant v = w->property(kSchemeProperty);
    if (v.isValid()) return v.toInt() == 1 ? ColorScheme::dark : ColorScheme::light;
  }
  return ColorScheme::light;
}

void applyColorScheme(QWidget* root, ColorScheme scheme) {
  root->setProperty(kSchemeProperty, scheme == ColorScheme::dark ? 1 : 0);
  restyleTree(root);
}

void restyleTree(QWidget* root) {
  QEvent changed(QEvent::StyleChange);
  QApplication::sendEvent(root, &changed);
  root->update();
  for (QWidget* w : root->findChildren<QWidget*>()) {
    QApplication::sendEvent(w, &changed);
    w->update();
  }
}

QColor tokenColor(Theme::ColorToken token, const QWidget* widget) {
  return toQColor(Theme::color(token, colorSchemeOf(widget)));
}

QPainterPath toPainterPath(const Path& path) {
  QPainterPath out;
  out.setFillRule(Qt::WindingFill);
  PainterPathSink sink(out);
  path.replay(sink);
  return out;
}

QPainterPath roundedRectPath(const QRectF& rect, double radius) {
  Path path;
  path.addRoundedRect(rect.x(), rect.y(), rect.width(), rect.height(), radius);
  return toPainterPath(path);
}

void strokeInside(QPainter& painter, const QRectF& outline, double radius, double width,
                  const QColor& color) {
  if (color.alpha() == 0 || width <= 0) return;
  const double half = width / 2;
  QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  painter.save();
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(
      roundedRectPath(outline.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
  painter.restore();
}

QFont designFont(double pixelSize, Theme::FontWeight weight, double tracking) {
  QFont font = QApplication::font();
  font.setPixelSize(static_cast<int>(pixelSize));
  font.setWeight(qtWeight(weight));
  if (tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return font;
}

QFont designFont(const Theme::TextStyle& style) {
  return designFont(style.size, style.weight, style.tracking);
}

QFont sizedFont(const QFont& base, int pixels, QFont::Weight weight) {
  QFont font = base;
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

namespace HUDFont {
QFont title() {
  return designFont(17, Theme::FontWeight::semibold);
}
QFont body() {
  return designFont(13, Theme::FontWeight::regular);
}
QFont bodyMedium() {
  return designFont(13, Theme::FontWeight::medium);
}
QFont bodySemibold() {
  return designFont(13, Theme::FontWeight::semibold);
}
QFont caption() {
  return designFont(12, Theme::FontWeight::regular);
}
QFont captionMedium() {
  return designFont(12, Theme::FontWeight::medium);
}
QFont mini() {
  return designFont(11, Theme::FontWeight::medium);
}
}  // namespace HUDFont

void paintGlyph(QPainter& painter, HUDIcon icon, const QRectF& rect, double lineWidth,
                const QColor& color, bool rightToLeft) {
  const IconPaths& paths = iconPaths(icon);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (rightToLeft && mirrorsRightToLeft(icon)) {
    painter.translate(rect.center().x() * 2, 0);
    painter.scale(-1, 1);
  }
  const double side = rect.width();
  if (!paths.stroke.empty()) {
    QPen pen(color, glyphStrokeWidth(lineWidth, side), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(toPainterPath(
        pathInRect(paths.stroke, 24, rect.x(), rect.y(), rect.width(), rect.height())));
  }
  if (!paths.fill.empty()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(
        toPainterPath(pathInRect(paths.fill, 24, rect.x(), rect.y(), rect.width(), rect.height())));
  }
  painter.restore();
}

void paintSymbol(QPainter& painter, DSSymbol symbol, const QRectF& rect, const QColor& color,
                 bool filled, const QColor& knockout) {
  const SymbolPaths& paths = symbolPaths(symbol);
  const double width = glyphStrokeWidth(2, rect.width());
  auto mapped = [&](const Path& p) {
    return toPainterPath(pathInRect(p, 24, rect.x(), rect.y(), rect.width(), rect.height()));
  };
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
  if (!paths.shape.empty()) painter.drawPath(mapped(paths.shape));
  if (filled) pen.setColor(knockout);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(mapped(paths.mark));
  painter.restore();
}

}  // namespace quendix::design
