#include "design/widgets/NoteBox.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "design/widgets/BorderOverlay.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {

HUDNoteBox::HUDNoteBox(HUDNoteTone tone, double radius, QMargins padding, QWidget* parent)
    : QWidget(parent), tone_(tone), radius_(radius) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(padding);
  layout_->setSpacing(0);
  border_ = new BorderOverlay(this, [this](QPainter& painter, const QRectF& rect) {
    strokeInside(painter, rect, radius_, 1,
                 toQColor(hudNoteBoxColors(tone_, hudPaletteOf(this)).border));
  });
}

void HUDNoteBox::setTone(HUDNoteTone tone) {
  tone_ = tone;
  update();
  border_->update();
}

void HUDNoteBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(hudNoteBoxColors(tone_, hudPaletteOf(this)).fill));
  painter.drawPath(roundedRectPath(QRectF(rect()), radius_));
}

void HUDNoteBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange) update();
  QWidget::changeEvent(event);
}

}  // namespace quendix::design
