#include "launcher/widgets/LauncherText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <cmath>
#include <mutex>

#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::launcher {

namespace {

// Read as its text; a heading's role when it is one.
class SpokenLauncherText final : public QAccessibleWidget {
 public:
  explicit SpokenLauncherText(LauncherText* text)
      : QAccessibleWidget(text, QAccessible::StaticText) {}
  QAccessible::Role role() const override {
    return static_cast<LauncherText*>(widget())->isHeading() ? QAccessible::Heading
                                                             : QAccessible::StaticText;
  }
};

QAccessibleInterface* spokenTextFactory(const QString&, QObject* object) {
  if (auto* text = dynamic_cast<LauncherText*>(object)) return new SpokenLauncherText(text);
  return nullptr;
}

}  // namespace

LauncherText::LauncherText(const QString& text, const QFont& font, Role color, QWidget* parent,
                           Qt::TextElideMode elide)
    : QWidget(parent), text_(text), color_(color), elide_(elide) {
  setFont(font);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleName(text);
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(spokenTextFactory); });
}

void LauncherText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

void LauncherText::setColorRole(Role color) {
  color_ = color;
  update();
}

QColor LauncherText::textColor() const {
  return design::toQColor(design::hudPaletteOf(this).*color_);
}

QString LauncherText::shownText() const {
  return QFontMetricsF(font()).elidedText(text_, elide_, width());
}

QSize LauncherText::sizeHint() const {
  const QFontMetricsF metrics(font());
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
          static_cast<int>(std::ceil(metrics.height()))};
}

QSize LauncherText::minimumSizeHint() const {
  return {0, sizeHint().height()};
}

void LauncherText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(textColor());
  const Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeading;
  painter.drawText(rect(), static_cast<int>(align | Qt::TextSingleLine), shownText());
}

void LauncherText::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange) update();
  QWidget::changeEvent(event);
}

}  // namespace quendix::launcher
