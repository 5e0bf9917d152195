#pragma once

#include <functional>
#include <optional>

#include "foundation/Geometry.h"

namespace quendix::design {

// The window under a floating HUD panel, as the panel logic needs it: a
// frame in bottom-left-origin points, a logical alpha, ordering in and out,
// and the fitting size of the hosted content. The Qt backend is a frameless
// tool window; tests use FakePanelWindow.
//
// Main thread only.
class PanelWindow {
 public:
  // What an eased change asks for; absent fields stay as they are.
  struct Animation {
    double duration = 0;  // seconds
    std::optional<double> alpha;
    std::optional<BottomLeftOriginRect> frame;
  };

  virtual ~PanelWindow() = default;

  virtual BottomLeftOriginRect frame() const = 0;
  // Moves and resizes at once.
  virtual void setFrame(const BottomLeftOriginRect& frame) = 0;
  // 0 is invisible and lets every click through; 1 is opaque.
  virtual double alpha() const = 0;
  virtual void setAlpha(double alpha) = 0;
  // An ease-out change over `duration`. The logical values are the targets
  // from the call on (what `frame()` and `alpha()` answer); only what is
  // drawn moves over time. A later `setAlpha` or `setFrame` ends it.
  virtual void animate(const Animation& animation) = 0;

  // `makeKey` gives the panel the keyboard; otherwise it is shown without
  // taking the focus from the active window.
  virtual void orderFront(bool makeKey) = 0;
  virtual void orderOut() = 0;
  virtual bool isVisible() const = 0;

  // The hosted content's preferred size; none when there is no content.
  virtual std::optional<Size> fittingSize() const = 0;
  // The shadow follows the new outline (a no-op where nothing draws one).
  virtual void invalidateShadow() = 0;

  // `handler` runs after each layout pass of the hosted content.
  virtual void setContentLayoutHandler(std::function<void()> handler) = 0;

  // Whether the window takes the keyboard when clicked or shown as key.
  virtual void setAllowsKey(bool allows) = 0;
};

}  // namespace quendix::design
