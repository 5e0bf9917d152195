#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "design/HUDPalette.h"
#include "foundation/Geometry.h"
#include "recording_hud/WindowTarget.h"

namespace quendix::design {
class CaptureExclusion;
}

namespace quendix::hud {

// One screen's veil around the chosen window: the whole widget dimmed with
// the palette's scrim colour but a rounded hole on the window, the parts of
// the windows in front of it dimmed inside the hole as well, and an outline
// in the accent colour just outside the hole that stops where a window in
// front begins. The windows in front are united first, so where two of them
// overlap the veil is laid once and no outline shows. Rectangles are local
// to the widget, y up from its bottom edge. Redraws only when its owner
// gives it new content. Main thread.
class WindowHighlightView final : public QWidget {
 public:
  explicit WindowHighlightView(QWidget* parent = nullptr);

  void setContent(const design::HUDPalette& palette,
                  const std::optional<BottomLeftOriginRect>& target,
                  std::vector<BottomLeftOriginRect> occluders);
  // Shaped: without a compositor the window keeps only every other row of
  // the veil and the outline, drawn opaque; the window itself shows whole.
  void setShaped(bool shaped);
  bool isShaped() const { return shaped_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateShape();

  design::HUDPalette palette_ = design::HUDPalette::light();
  std::optional<BottomLeftOriginRect> target_;
  std::vector<BottomLeftOriginRect> occluders_;
  bool shaped_ = false;
};

// A scrim window per screen for the window-target controller: frameless,
// on top of normal windows, on every desktop, left out of captures, never
// focused and transparent to input, so clicks reach the windows below.
// Titled "window-target-scrim". `captureExclusion` holds it while it exists.
std::unique_ptr<HighlightScrim> makeQtHighlightScrim(const TargetScreen& screen,
                                                     design::CaptureExclusion& captureExclusion);

}  // namespace quendix::hud
