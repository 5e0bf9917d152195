#include "design/widgets/NoteBox.h"

#include <QChildEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {

// Above the content, as the border lies over whatever reaches the edge.
class HUDNoteBox::Border final : public QWidget {
 public:
  explicit Border(HUDNoteBox* box) : QWidget(box), box_(box) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    strokeInside(painter, QRectF(rect()), box_->radius_, 1,
                 toQColor(hudNoteBoxColors(box_->tone_, hudPaletteOf(box_)).border));
  }

 private:
  HUDNoteBox* box_;
};

HUDNoteBox::HUDNoteBox(HUDNoteTone tone, double radius, QMargins padding, QWidget* parent)
    : QWidget(parent), tone_(tone), radius_(radius) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(padding);
  layout_->setSpacing(0);
  border_ = new Border(this);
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

void HUDNoteBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  border_->setGeometry(rect());
  border_->raise();
}

void HUDNoteBox::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->type() == QEvent::ChildAdded && border_ != nullptr) border_->raise();
}

void HUDNoteBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange) {
    update();
    border_->update();
  }
  QWidget::changeEvent(event);
}

}  // namespace quendix::design
