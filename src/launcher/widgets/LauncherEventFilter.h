#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "foundation/Geometry.h"
#include "launcher/LauncherPorts.h"

class QEvent;
class QWidget;

namespace quendix::launcher {

// What the launcher hears of its own program while it is open: a press in
// one of the program's windows (which window, so a press on the launcher
// itself, a menu or the status item's window can be told apart) and the
// Up and Down arrows, which `keyDown` may take (then no widget sees them).
// An application-wide event filter from construction to destruction; each
// event is heard once, however far Qt passes it up the widget tree.
//
// Main thread.
class LauncherEventFilter final : public QObject {
 public:
  using LocalClick = std::function<void(const std::optional<LauncherClickedWindow>&)>;
  using KeyDown = std::function<bool(LauncherKey)>;

  LauncherEventFilter(QWidget* launcherWindow, LocalClick localClick, KeyDown keyDown);
  ~LauncherEventFilter() override;

  // Which of the program's windows show the status item; a press there
  // counts as one on the status bar ("StatusBar" in the class), which
  // toggles the launcher itself. The tray's icon is a window Qt makes, with
  // no name of ours.
  void setStatusItemWindows(std::function<bool(const QWidget*)> showsStatusItem);

  // The window a press in `widget` counts as: the launcher's own, another
  // of ours by its class and name ("QMenu" for pop-up menus), or none.
  std::optional<LauncherClickedWindow> clickedWindow(const QWidget* widget) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> launcherWindow_;
  LocalClick localClick_;
  KeyDown keyDown_;
  std::function<bool(const QWidget*)> showsStatusItem_;
};

// Whether one of the program's shown windows lies under `screenPoint`
// (desktop coordinates, top-left origin): a press there is the program's
// own, heard by the filter above, not a press in another program.
bool isOwnWindowAt(Point screenPoint);

}  // namespace quendix::launcher
