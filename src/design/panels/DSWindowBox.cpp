#include "design/panels/DSWindowBox.h"

#include <cmath>

namespace quendix::design {

void DSWindowBox::drag(Point translation, Point pointer) {
  auto target = window.lock();
  if (!target) return;
  const BottomLeftOriginRect frame = target->frame();
  if (!start)
    start = Start{{pointer.x - translation.x, pointer.y + translation.y}, {frame.x, frame.y}};
  const double x = std::round(pointer.x + start->origin.x - start->mouse.x);
  const double y = std::round(pointer.y + start->origin.y - start->mouse.y);
  target->setFrame({x, y, frame.width, frame.height});
}

std::optional<Point> DSWindowBox::gestureTranslation(Point pressed, Point current) {
  const Point t{current.x - pressed.x, current.y - pressed.y};
  if (std::hypot(t.x, t.y) < minimumDistance) return std::nullopt;
  return t;
}

}  // namespace quendix::design
