#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "design/HUDPalette.h"
#include "recording_hud/AreaSelectorController.h"

namespace quendix::design {
class CaptureExclusion;
}

namespace quendix::hud {

// Dims its whole area except the cutout (the two rectangles filled
// odd-even), and around the cutout draws the outline, the handles and the
// size label while the outline width is above 0. Points it reports are in
// its own bottom-left-origin coordinates. Repaints only on a real change.
class SelectionCanvasWidget final : public QWidget {
 public:
  explicit SelectionCanvasWidget(QWidget* parent = nullptr);

  void setHUDPalette(const design::HUDPalette& palette);
  // Overrides the palette's area scrim.
  void setScrimColor(std::optional<QColor> color);
  void setState(const SelectionCanvasState& state);
  const SelectionCanvasState& state() const { return state_; }
  // Shaped: the window keeps only every other row of the scrim and the
  // decorations, drawn opaque, and the desktop shows through the rest.
  void setShaped(bool shaped);
  bool isShaped() const { return shaped_; }

  std::function<void(Point)> onMouseDown = [](Point) {};
  std::function<void(Point)> onMouseDragged = [](Point) {};
  std::function<void(Point)> onMouseUp = [](Point) {};
  // True when the key was taken; otherwise the default handling runs.
  std::function<bool(QKeyEvent*)> onKeyDown = [](QKeyEvent*) { return false; };

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateShape();
  QFont labelFont() const;

  QRectF toQt(const BottomLeftOriginRect& r) const;
  Point fromQt(QPointF p) const;

  design::HUDPalette palette_;
  std::optional<QColor> scrimColor_;
  SelectionCanvasState state_;
  bool shaped_ = false;
};

// The key of an area overlay: Return, Enter, Escape, arrows, and Ctrl+A for
// the whole display; nothing for other keys.
std::optional<AreaKey> areaKey(const QKeyEvent& event);

// One frameless top-level canvas per display for the area selector, taking
// the keyboard, left out of captures and on every desktop. Without a
// compositor it draws a picture of its display taken before it shows, so
// the whole display stays seen and every drag reaches the canvas.
// `captureExclusion` holds each canvas while it exists.
AreaSelectorController::OverlayFactory qtAreaOverlays(const design::HUDPalette& palette,
                                                      design::CaptureExclusion& captureExclusion);

// The dimming around the area while an area recording runs: one window per
// display, black at 40 % (every other row without a compositor, the rest
// cut out of the window), no outline, clicks passing through to the windows
// below. Main thread only.
class AreaScrims {
 public:
  // `captureExclusion` holds each window while it exists.
  explicit AreaScrims(design::CaptureExclusion& captureExclusion);
  ~AreaScrims();
  // `area` in global bottom-left-origin points; the displays from
  // `screens`.
  void show(const BottomLeftOriginRect& area, const std::vector<BarScreen>& screens);
  void remove();
  std::vector<QWidget*> windows() const;

 private:
  design::CaptureExclusion& captureExclusion_;
  std::vector<std::unique_ptr<SelectionCanvasWidget>> windows_;
};

}  // namespace quendix::hud
