#pragma once

#include <QPoint>
#include <functional>
#include <vector>

#include "launcher/LauncherModel.h"

class QMenu;
class QWidget;

namespace quendix::launcher {

// A pop-up menu of launcher entries at `minimumWidth`: separators, headers
// (disabled, bold), check marks, disabled entries, tooltips, a detail after
// a tab (a key, say) and submenus. Choosing an entry runs its action once
// the menu has closed.
QMenu* makeLauncherMenu(const std::vector<MenuEntry>& entries, int minimumWidth);

// Pops `menu` up at `point` of `anchor` (x mirrored by the caller for right
// to left), with no entry preselected; the menu deletes itself when it
// closes. An anchor that is not on screen opens nothing (the menu is
// deleted).
void popUpLauncherMenu(QMenu* menu, QWidget* anchor, QPoint point);

// Test hook: while set, menus are handed to `observer` with their global
// position instead of popping up, and deleted after it returns.
void setLauncherMenuObserver(std::function<void(QMenu&, QPoint)> observer);

// Whether the anchor is laid out in a window that is shown.
bool anchorIsOnScreen(const QWidget* anchor);

}  // namespace quendix::launcher
