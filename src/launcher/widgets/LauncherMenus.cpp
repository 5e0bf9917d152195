#include "launcher/widgets/LauncherMenus.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "launcher/widgets/LauncherWatch.h"

namespace quendix::launcher {

namespace {
std::function<void(QMenu&, QPoint)>& observer() {
  static std::function<void(QMenu&, QPoint)> current;
  return current;
}

void fillLauncherMenu(QMenu& menu, const std::vector<MenuEntry>& entries) {
  for (const auto& entry : entries) {
    if (entry.isSeparator) {
      menu.addSeparator();
      continue;
    }
    QString text = QString::fromStdString(entry.title);
    if (entry.detail) text += QLatin1Char('\t') + QString::fromStdString(*entry.detail);
    QAction* action = nullptr;
    if (!entry.submenu.empty()) {
      auto* sub = new QMenu(text, &menu);
      sub->setToolTipsVisible(true);
      fillLauncherMenu(*sub, entry.submenu);
      action = menu.addMenu(sub);
    } else {
      action = menu.addAction(text);
    }
    action->setEnabled(entry.isEnabled && !entry.isHeader);
    if (entry.isHeader) {
      QFont bold = action->font();
      bold.setBold(true);
      action->setFont(bold);
    }
    if (entry.isChecked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    if (entry.toolTip) action->setToolTip(QString::fromStdString(*entry.toolTip));
    if (entry.action && entry.submenu.empty()) {
      QObject::connect(action, &QAction::triggered, &menu, [run = entry.action] {
        // After the menu's own closing, so the action may replace the view
        // that opened it.
        QTimer::singleShot(0, [run] { run(); });
      });
    }
  }
}
}  // namespace

void replaceWidget(QWidget*& slot, QWidget* replacement) {
  if (slot != nullptr) {
    slot->hide();
    slot->deleteLater();
  }
  slot = replacement;
}

QMenu* makeLauncherMenu(const std::vector<MenuEntry>& entries, int minimumWidth) {
  auto* menu = new QMenu();
  menu->setMinimumWidth(minimumWidth);
  menu->setToolTipsVisible(true);
  fillLauncherMenu(*menu, entries);
  return menu;
}

bool anchorIsOnScreen(const QWidget* anchor) {
  return anchor != nullptr && anchor->isVisible() && anchor->window()->isVisible();
}

void popUpLauncherMenu(QMenu* menu, QWidget* anchor, QPoint point) {
  if (!anchorIsOnScreen(anchor)) {
    delete menu;
    return;
  }
  const QPoint global = anchor->mapToGlobal(point);
  if (observer()) {
    observer()(*menu, global);
    delete menu;
    return;
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(global);
}

void setLauncherMenuObserver(std::function<void(QMenu&, QPoint)> observer_) {
  observer() = std::move(observer_);
}

}  // namespace quendix::launcher
