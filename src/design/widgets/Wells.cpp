#include "design/widgets/Wells.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <cmath>
#include <mutex>

#include "design/widgets/Accessibility.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

int ceilInt(double v) {
  return static_cast<int>(std::ceil(v - 1e-9));
}

constexpr const char* kHeading = "quendixHeading";

// Text read by its words; a section label's is read as a heading. The role
// is looked up when asked, as the interface may be made while the label is
// still being built.
class SpokenText final : public QAccessibleWidget {
 public:
  explicit SpokenText(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
  QAccessible::Role role() const override {
    return widget()->property(kHeading).toBool() ? QAccessible::Heading : QAccessible::StaticText;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* textFactory(const QString&, QObject* object) {
  if (auto* text = dynamic_cast<HUDText*>(object)) return new SpokenText(text);
  return nullptr;
}

}  // namespace

HUDKbd::HUDKbd(const QString& text, bool onPrimary, QWidget* parent)
    : QWidget(parent), text_(text), onPrimary_(onPrimary) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
  hideFromSpeech(this);
}

QSize HUDKbd::sizeHint() const {
  const QFontMetricsF metrics(designFont(kKeyCapFontSize, Theme::FontWeight::medium));
  return {ceilInt(keyCapWidth(metrics.horizontalAdvance(text_))), ceilInt(kKeyCapMinimumSide)};
}

void HUDKbd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const KeyCapLook look = keyCapLook(hudPaletteOf(this), onPrimary_);
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(look.plate));
  painter.drawPath(roundedRectPath(QRectF(rect()), kKeyCapRadius));
  painter.setFont(designFont(kKeyCapFontSize, Theme::FontWeight::medium));
  painter.setPen(toQColor(look.text));
  painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

HUDVDivider::HUDVDivider(double height, double leading, double trailing, QWidget* parent)
    : QWidget(parent), leading_(leading), trailing_(trailing) {
  setFixedSize(ceilInt(verticalDividerWidth(leading, trailing)), ceilInt(height));
  setFocusPolicy(Qt::NoFocus);
  hideFromSpeech(this);
}

void HUDVDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double x = layoutDirection() == Qt::RightToLeft ? trailing_ : leading_;
  painter.fillRect(QRectF(x, 0, kDividerThickness, height()), toQColor(hudPaletteOf(this).hair));
}

HUDHDivider::HUDHDivider(QWidget* parent) : QWidget(parent) {
  setFixedHeight(static_cast<int>(kDividerThickness));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
  hideFromSpeech(this);
}

void HUDHDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), toQColor(hudPaletteOf(this).hair));
}

HUDWell::HUDWell(HUDIcon icon, WellMetrics metrics, QWidget* parent)
    : QWidget(parent), icon_(icon), metrics_(metrics) {
  setFixedSize(sizeHint());
  setFocusPolicy(Qt::NoFocus);
  hideFromSpeech(this);
}

QSize HUDWell::sizeHint() const {
  return {ceilInt(metrics_.size), ceilInt(metrics_.size)};
}

void HUDWell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF tile(0, 0, metrics_.size, metrics_.size);
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(hudPaletteOf(this).seg));
  painter.drawPath(roundedRectPath(tile, metrics_.radius));
  const double g = metrics_.glyph;
  paintGlyph(painter, icon_, QRectF(tile.center().x() - g / 2, tile.center().y() - g / 2, g, g),
             kWellGlyphLineWidth, toQColor(hudPaletteOf(this).fg2),
             layoutDirection() == Qt::RightToLeft);
}

HUDText::HUDText(const QString& text, const QFont& font, double extraLineSpacing, QWidget* parent)
    : QLabel(parent), extraLineSpacing_(extraLineSpacing) {
  // Before anything that may make the label's interface: Qt keeps the first.
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(textFactory); });
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setFont(font);
  setText(text);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void HUDText::setTextColor(const QColor& color) {
  color_ = color;
  update();
}

QColor HUDText::textColor() const {
  return color_.isValid() ? color_ : defaultTextColor();
}

QColor HUDText::defaultTextColor() const {
  return palette().color(QPalette::WindowText);
}

double HUDText::layOut(double width, QPainter* painter, int* lines) const {
  const QFontMetricsF metrics(font());
  double y = 0;
  int count = 0;
  for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font());
    // Centred when asked (`setAlignment`), else from the leading edge.
    QTextOption option((alignment() & Qt::AlignHCenter) != 0  ? Qt::AlignHCenter
                       : layoutDirection() == Qt::RightToLeft ? Qt::AlignRight
                                                              : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      if (count > 0) y += extraLineSpacing_;
      line.setPosition(QPointF(0, y));
      y += line.height();
      ++count;
    }
    layout.endLayout();
    if (painter != nullptr) layout.draw(painter, QPointF(0, 0));
  }
  if (lines != nullptr) *lines = count;
  return count == 0 ? metrics.height() : y;
}

int HUDText::lineCount(int width) const {
  int lines = 0;
  const QMargins m = contentsMargins();
  layOut(width - m.left() - m.right(), nullptr, &lines);
  return lines;
}

int HUDText::heightForWidth(int width) const {
  // Laid out no wider than it may be, whatever width it is offered.
  width = std::min(width, maximumWidth());
  const QMargins m = contentsMargins();
  return ceilInt(layOut(std::max(1, width - m.left() - m.right()), nullptr, nullptr)) + m.top() +
         m.bottom();
}

QSize HUDText::sizeHint() const {
  double widest = 0;
  const QFontMetricsF metrics(font());
  const QStringList paragraphs = text().split(QLatin1Char('\n'));
  for (const QString& paragraph : paragraphs)
    widest = std::max(widest, metrics.horizontalAdvance(paragraph));
  const QMargins m = contentsMargins();
  int width = ceilInt(widest) + m.left() + m.right();
  // The line breaker measures in its own fixed-point units and may find the
  // advance a fraction short: the ideal width keeps each paragraph on one line.
  for (int extra = 0; extra < 4 && lineCount(width) > paragraphs.size(); ++extra) ++width;
  return {width, heightForWidth(width)};
}

QSize HUDText::minimumSizeHint() const {
  const QMargins m = contentsMargins();
  return {m.left() + m.right(), heightForWidth(std::max(1, width()))};
}

void HUDText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(textColor());
  const QRect box = contentsRect();
  painter.translate(box.topLeft());
  layOut(box.width(), &painter, nullptr);
}

HUDCaption::HUDCaption(const QString& text, std::optional<Color> color, double size,
                       double lineHeight, QWidget* parent)
    : HUDText(text, designFont(size, Theme::FontWeight::regular),
              captionExtraLineSpacing(size, lineHeight), parent) {
  if (color) setTextColor(toQColor(*color));
}

QColor HUDCaption::defaultTextColor() const {
  return toQColor(hudPaletteOf(this).muted);
}

HUDSectionLabel::HUDSectionLabel(const QString& text, QWidget* parent)
    : HUDText(text, designFont(kSectionLabelFontSize, Theme::FontWeight::medium), 0, parent) {
  setProperty(kHeading, true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor HUDSectionLabel::defaultTextColor() const {
  return toQColor(hudPaletteOf(this).muted);
}

}  // namespace quendix::design
