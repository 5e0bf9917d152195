#include "design/widgets/TokenLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "design/widgets/Painting.h"

namespace quendix::design {

TokenLabel::TokenLabel(const QString& text, Theme::ColorToken color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  applyColor();
}

void TokenLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange) applyColor();
}

void TokenLabel::applyColor() {
  const QColor wanted = tokenColor(color_, this);
  if (palette().color(QPalette::WindowText) == wanted) return;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, wanted);
  setPalette(p);
}

LinkButton::LinkButton(const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
  setText(title);
  setAccessibleName(title);
  setFont(designFont(Theme::TextStyle::smallMedium));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

QSize LinkButton::sizeHint() const {
  const QFontMetrics m(font());
  return {m.horizontalAdvance(text()) + 1, m.height()};
}

void LinkButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(tokenColor(Theme::ColorToken::link, this));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace quendix::design
