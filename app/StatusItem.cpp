#include "StatusItem.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

namespace quendix::app {

namespace {

constexpr int kSize = 22;

QPixmap icon() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x33, 0x33, 0x33), 2));
  painter.setBrush(QColor(0xf2, 0xf2, 0xf2));
  painter.drawEllipse(QRectF(2, 2, kSize - 4, kSize - 4));
  painter.setBrush(QColor(0xe5, 0x48, 0x4d));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRectF(7, 7, kSize - 14, kSize - 14));
  return pixmap;
}

class FallbackWindow final : public QWidget {
 public:
  explicit FallbackWindow(std::function<void()> onClick)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus),
        onClick_(std::move(onClick)),
        pixmap_(icon()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Quendix status item"));
    setFixedSize(kSize + 8, kSize + 8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x20, 0x20, 0x20));
    painter.drawPixmap(4, 4, pixmap_);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick_)
      onClick_();
  }

 private:
  std::function<void()> onClick_;
  QPixmap pixmap_;
};

}  // namespace

StatusItem::StatusItem(std::function<void()> onClick) : onClick_(std::move(onClick)) {}

StatusItem::~StatusItem() = default;

void StatusItem::install() {
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = std::make_unique<QSystemTrayIcon>(QIcon(icon()));
    tray_->setToolTip(QStringLiteral("Quendix"));
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                       if (reason == QSystemTrayIcon::Trigger && onClick_) onClick_();
                     });
    tray_->show();
    return;
  }
  fallback_ = std::make_unique<FallbackWindow>(onClick_);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
  fallback_->move(area.right() - fallback_->width() - 8, area.top() + 4);
  fallback_->show();
}

void StatusItem::remove() {
  tray_.reset();
  fallback_.reset();
}

}  // namespace quendix::app
