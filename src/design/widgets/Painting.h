#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QPainterPath>
#include <QRectF>

#include "design/Color.h"
#include "design/HUDIcon.h"
#include "design/Path.h"
#include "design/Theme.h"

class QPainter;
class QWidget;

namespace quendix::design {

QColor toQColor(Color color);

// The ease-out curve of state changes and fades, (0, 0) (0.58, 1).
QEasingCurve easeOutCurve();

// The colour scheme the DS components of a window draw their tokens in: set
// on the window (or any ancestor) with `applyColorScheme`, light by default.
ColorScheme colorSchemeOf(const QWidget* widget);
// Sets the scheme on `root` and redraws everything below it.
void applyColorScheme(QWidget* root, ColorScheme scheme);
// Has `root` and everything below it restyled (each receives a StyleChange
// event) and redrawn, after the colours they read changed.
void restyleTree(QWidget* root);
// A token's colour in the scheme of `widget`.
QColor tokenColor(Theme::ColorToken token, const QWidget* widget);

// A path as a painter path with the non-zero winding rule (Qt's default is
// odd-even, which would punch holes where subpaths overlap).
QPainterPath toPainterPath(const Path& path);

// The outline of a control: a rounded rectangle with quarter-ellipse corners.
QPainterPath roundedRectPath(const QRectF& rect, double radius);

// Strokes `outline` (a rounded rectangle of `radius`) inside its edge with a
// line of `width`: the rectangle inset by half the width, butt caps, miter
// joins.
void strokeInside(QPainter& painter, const QRectF& outline, double radius, double width,
                  const QColor& color);

// The font of a text style: the application's family at the style's pixel
// size (one point is one logical pixel) and weight, with its tracking.
QFont designFont(double pixelSize, Theme::FontWeight weight, double tracking = 0);
QFont designFont(const Theme::TextStyle& style);
// `base` at `pixels` and `weight`: a widget's own font for a text it draws.
QFont sizedFont(const QFont& base, int pixels, QFont::Weight weight);

// The HUD's fixed fonts.
namespace HUDFont {
QFont title();
QFont body();
QFont bodyMedium();
QFont bodySemibold();
QFont caption();
QFont captionMedium();
QFont mini();
}  // namespace HUDFont

// Draws an icon into `rect`: its stroke path with round caps and joins and a
// width of lineWidth × side / 24, then its fill path, both in `color`. The
// horizontal chevrons turn round when `rightToLeft`.
void paintGlyph(QPainter& painter, HUDIcon icon, const QRectF& rect, double lineWidth,
                const QColor& color, bool rightToLeft = false);

// Draws a DS symbol into `rect` with line width 2 in icon units. Filled: the
// shape solid in `color`, the mark over it in `knockout`.
void paintSymbol(QPainter& painter, DSSymbol symbol, const QRectF& rect, const QColor& color,
                 bool filled = false, const QColor& knockout = Qt::white);

}  // namespace quendix::design
