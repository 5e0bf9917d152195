#include "launcher/widgets/LauncherLayout.h"

#include <QEvent>

#include "design/widgets/Wells.h"

namespace quendix::launcher {

namespace {

// Keeps a divider on its host's edge as the host is resized.
class EdgeFollower final : public QObject {
 public:
  EdgeFollower(QWidget* host, QWidget* divider, DividerEdge edge)
      : QObject(divider), host_(host), divider_(divider), edge_(edge) {
    host->installEventFilter(this);
    place();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
      place();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void place() {
    const int y = edge_ == DividerEdge::top ? 0 : host_->height() - 1;
    divider_->setGeometry(0, y, host_->width(), 1);
    divider_->raise();
  }

  QWidget* host_;
  QWidget* divider_;
  DividerEdge edge_;
};

}  // namespace

QWidget* addEdgeDivider(QWidget* host, DividerEdge edge) {
  auto* divider = new design::HUDHDivider(host);
  divider->setAttribute(Qt::WA_TransparentForMouseEvents);
  new EdgeFollower(host, divider, edge);
  return divider;
}

}  // namespace quendix::launcher
