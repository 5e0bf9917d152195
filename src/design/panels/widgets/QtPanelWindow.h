#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "design/panels/DSHUDPanel.h"
#include "design/panels/DSWindowBox.h"
#include "design/panels/PanelWindow.h"

class QVariantAnimation;

namespace quendix::design {

class CaptureExclusion;
class HUDSurface;
class PanelEnvironment;

// A floating panel's window on Qt: a frameless tool window that stays on
// top and on every desktop, shows without taking the focus, and paints a
// HUD surface around the content. Levels are kept in one registry and the
// shown panels restacked after each ordering in. Alpha is logical: at 0 the
// window lets every click through (a mapped window takes clicks at any
// opacity), and what is drawn eases towards it where a compositor shows
// opacity. Window flags change on the live window, never through
// QWidget::setWindowFlags, which hides a shown window.
//
// Owns its widget. Main thread only.
class QtPanelWindow final : public PanelWindow, public std::enable_shared_from_this<QtPanelWindow> {
 public:
  // `content` becomes a child of the surface; the environment's theme
  // colours the surface, and its capture exclusion holds the window while it
  // is left out of recordings.
  static std::shared_ptr<QtPanelWindow> create(const DSHUDPanel::WindowSettings& settings,
                                               QWidget* content, PanelEnvironment& panels);
  ~QtPanelWindow() override;

  BottomLeftOriginRect frame() const override { return frame_; }
  void setFrame(const BottomLeftOriginRect& frame) override;
  double alpha() const override { return alpha_; }
  void setAlpha(double alpha) override;
  void animate(const Animation& animation) override;
  void orderFront(bool makeKey) override;
  void orderOut() override;
  bool isVisible() const override;
  std::optional<Size> fittingSize() const override;
  void invalidateShadow() override {}
  void setContentLayoutHandler(std::function<void()> handler) override;
  void setAllowsKey(bool allows) override;

  QWidget* widget() const;
  HUDSurface* surface() const { return surface_; }
  // The height the placement flip measures from.
  static double firstScreenHeight();

  // A window of ours made outside this class (the menu-bar toast panel)
  // stacks with the panels at `level` until it is destroyed.
  static void joinStacking(QWidget& window, int level);
  // Shows a joined window on top of its level, under the levels above it.
  static void orderJoinedFront(QWidget& window);
  // Keeps a joined or panel window above every application window, a
  // focused fullscreen one included, without ever taking the keyboard: the
  // window manager no longer manages it (it raises a focused fullscreen
  // window over all it manages), and it is raised again whenever the
  // manager restacks. Before the window is first shown.
  static void keepAboveApplications(QWidget& window);
  // Calls `changed` on the next turn after `window` shows, hides, moves or
  // grows (once for a burst), for the surfaces that keep clear of it.
  static void followFrame(QWidget& window, std::function<void()> changed);

  QtPanelWindow(const DSHUDPanel::WindowSettings& settings, QWidget* content,
                PanelEnvironment& panels);

 private:
  class Widget;
  friend class Widget;

  void stopAnimation();
  void showGeometry(const BottomLeftOriginRect& frame);
  void followWidgetGeometry();
  void updateInputTransparency();
  // Without a compositor the window's translucent parts show opaque: the
  // window's shape then keeps only the surface's rounded rectangle.
  void updateShape();
  static void setLiveFlag(QWidget& window, Qt::WindowType flag, bool on);

  QPointer<Widget> widget_;
  CaptureExclusion& captureExclusion_;
  HUDSurface* surface_ = nullptr;
  QWidget* content_ = nullptr;
  BottomLeftOriginRect frame_;
  double alpha_ = 1;
  bool allowsKey_;
  bool excluded_;
  bool movable_;
  bool applyingGeometry_ = false;
  bool shaped_ = false;
  bool appliedShape_ = false;
  QPointer<QVariantAnimation> animation_;
  std::function<void()> layoutHandler_;
  DSWindowBox dragBox_;
};

// Builds a HUD panel whose window is a QtPanelWindow in `panels`: `content`
// is called once.
std::shared_ptr<DSHUDPanel> makeHUDPanel(const DSHUDPanel::Options& options,
                                         const std::function<QWidget*()>& content,
                                         PanelEnvironment& panels);
// The Qt window of a panel made by makeHUDPanel.
QtPanelWindow& qtWindow(DSHUDPanel& panel);

}  // namespace quendix::design
