#include "launcher/widgets/LauncherEventFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>
#include <utility>

namespace quendix::launcher {

LauncherEventFilter::LauncherEventFilter(QWidget* launcherWindow, LocalClick localClick,
                                         KeyDown keyDown)
    : launcherWindow_(launcherWindow),
      localClick_(std::move(localClick)),
      keyDown_(std::move(keyDown)) {
  qApp->installEventFilter(this);
}

LauncherEventFilter::~LauncherEventFilter() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

void LauncherEventFilter::setStatusItemWindows(
    std::function<bool(const QWidget*)> showsStatusItem) {
  showsStatusItem_ = std::move(showsStatusItem);
}

std::optional<LauncherClickedWindow> LauncherEventFilter::clickedWindow(
    const QWidget* widget) const {
  if (widget == nullptr) return std::nullopt;
  const QWidget* window = widget->window();
  LauncherClickedWindow clicked;
  clicked.isLauncherPanel = launcherWindow_ != nullptr && window == launcherWindow_->window();
  clicked.className = window->metaObject()->className();
  if (!window->objectName().isEmpty()) {
    clicked.className += " " + window->objectName().toStdString();
  }
  if (showsStatusItem_ && showsStatusItem_(window)) clicked.className += " StatusBar";
  return clicked;
}

bool LauncherEventFilter::eventFilter(QObject* watched, QEvent* event) {
  const bool isPress = event->type() == QEvent::MouseButtonPress;
  const bool isKey = event->type() == QEvent::KeyPress;
  if ((!isPress && !isKey) || !watched->isWidgetType()) return QObject::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  // Qt hands an ignored event to each parent in turn, through this filter
  // every time: only its first receiver counts. A press first reaches the
  // innermost widget under it, a key the focus widget (else the window).
  if (isPress) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (widget->childAt(at) != nullptr) return false;
    if (localClick_) localClick_(clickedWindow(widget));
    return false;
  }
  const QWidget* focus = QApplication::focusWidget();
  if (widget != (focus != nullptr ? focus : widget->window())) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && keyDown_) {
    return keyDown_(key == Qt::Key_Up ? LauncherKey::up : LauncherKey::down);
  }
  return false;
}

bool isOwnWindowAt(Point screenPoint) {
  const QPoint at(static_cast<int>(std::floor(screenPoint.x)),
                  static_cast<int>(std::floor(screenPoint.y)));
  return QApplication::topLevelAt(at) != nullptr;
}

}  // namespace quendix::launcher
