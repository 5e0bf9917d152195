#include "design/widgets/CrossFade.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>

namespace quendix::design {
namespace {
constexpr const char* kOverlayName = "quendixCrossFade";
}  // namespace

void crossFade(QWidget* surface, std::chrono::milliseconds duration) {
  if (surface == nullptr || !surface->isVisible() || duration.count() <= 0) return;
  delete crossFadeOverlay(surface);
  const QPixmap before = surface->grab();
  auto* overlay = new QLabel(surface);
  overlay->setObjectName(kOverlayName);
  overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
  overlay->setFocusPolicy(Qt::NoFocus);
  overlay->setPixmap(before);
  overlay->setGeometry(surface->rect());
  auto* opacity = new QGraphicsOpacityEffect(overlay);
  overlay->setGraphicsEffect(opacity);
  overlay->show();
  overlay->raise();
  auto* fade = new QPropertyAnimation(opacity, "opacity", overlay);
  fade->setDuration(static_cast<int>(duration.count()));
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  fade->setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(fade, &QAbstractAnimation::finished, overlay, &QObject::deleteLater);
  fade->start();
}

QWidget* crossFadeOverlay(const QWidget* surface) {
  return surface ? surface->findChild<QLabel*>(kOverlayName, Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace quendix::design
