#pragma once

#include <memory>
#include <optional>

#include "design/panels/PanelWindow.h"
#include "foundation/Geometry.h"

namespace quendix::design {

// Drags a window by hand (where no window manager moves it): the window
// follows the pointer from where the drag began. Points are bottom-left
// origin; the gesture's translation grows down, like the pointer on screen.
//
//   DSWindowBox box;
//   box.window = panel->sharedWindow();
//   // each move of a drag past its threshold:
//   box.drag(translation, pointerNow);
//   // when the button goes up:
//   box.end();
//
// Main thread only.
class DSWindowBox {
 public:
  // A gesture starts only once the pointer has moved this far from the press.
  static constexpr double minimumDistance = 3;

  struct Start {
    Point mouse;   // the pointer where the drag began
    Point origin;  // the window's origin then
  };

  std::weak_ptr<PanelWindow> window;
  std::optional<Start> start;

  // Places the window for the pointer at `pointer`; the first call of a
  // drag records where it began from the translation so far. Origins are
  // rounded to whole points, halves away from zero. Nothing happens once the
  // window is gone.
  void drag(Point translation, Point pointer);
  void end() { start.reset(); }

  // The translation of a pointer now at `current` (y down) after a press at
  // `pressed`; none while the pointer is nearer than `minimumDistance`.
  static std::optional<Point> gestureTranslation(Point pressed, Point current);
};

}  // namespace quendix::design
