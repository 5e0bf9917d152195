#pragma once

#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>

#include "design/HUDContrast.h"
#include "foundation/Subscription.h"
#include "recording_hud/WindowTarget.h"

class QMenu;

namespace quendix {
class ScreenCaptureProvider;
class WindowResizer;
class WindowServer;
}  // namespace quendix

namespace quendix::design {
class PanelEnvironment;
}

namespace quendix::hud {

// The label beside the chosen window, 34 points high: the application's
// icon and name, the title (cut in the middle at 260 points, left out when
// empty), a divider, the size, and a Resize button that opens the size
// menu the model supplies at the moment of the click. Painted in one piece
// from the model and the palette; spoken as "Window to record: …". Main
// thread.
class WindowTargetLabelView final : public QWidget {
 public:
  WindowTargetLabelView(WindowTargetLabelModel& model, design::HUDTheme& theme,
                        QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // Where the Resize button sits (the menu's anchor).
  QRectF resizeButtonRect() const;
  // Builds and opens the size menu 32 points below the button's top edge.
  void openResizeMenu();
  // Sees each size menu before it opens (tests).
  void setMenuObserver(std::function<void(QMenu&)> observer) {
    menuObserver_ = std::move(observer);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Layout {
    QRectF icon, name, title, divider, size, button;
    QString elidedTitle;
    double width = 0;
  };
  Layout layout() const;
  void modelChanged();

  WindowTargetLabelModel& model_;
  design::HUDTheme& theme_;
  std::vector<Subscription> subscriptions_;
  std::function<void(QMenu&)> menuObserver_;
};

// The label's HUD panel (level 3, never key, left out of captures, corner
// radius 9, not movable), titled "window-target-label".
std::unique_ptr<TargetLabelPanel> makeQtTargetLabelPanel(WindowTargetLabelModel& model,
                                                         design::PanelEnvironment& panels);

// The controller's ports on this desktop: the window list `capture` reads,
// Qt's screens and pointer, the palette of the panels' theme, Qt scrims and label,
// raising by _NET_ACTIVE_WINDOW through `windows`, and `resizer` on a task
// thread for windows that `capture` finds. The settings are the caller's to
// set.
WindowTargetController::Ports programWindowTargetPorts(
    design::PanelEnvironment& panels, design::Announcer& announcer,
    std::shared_ptr<ScreenCaptureProvider> capture, std::shared_ptr<WindowServer> windows,
    std::shared_ptr<WindowResizer> resizer);

}  // namespace quendix::hud
