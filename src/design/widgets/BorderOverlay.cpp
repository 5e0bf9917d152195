#include "design/widgets/BorderOverlay.h"

#include <QEvent>
#include <QPainter>

namespace quendix::design {

BorderOverlay::BorderOverlay(QWidget* box, Paint paint) : QWidget(box), paint_(std::move(paint)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(box->rect());
  box->installEventFilter(this);
}

bool BorderOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent()) {
    switch (event->type()) {
      case QEvent::Resize:
        setGeometry(parentWidget()->rect());
        raise();
        break;
      case QEvent::ChildAdded:
        raise();
        break;
      case QEvent::StyleChange:
      case QEvent::EnabledChange:
        update();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void BorderOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paint_(painter, QRectF(rect()));
}

}  // namespace quendix::design
