#pragma once

#include "foundation/Geometry.h"
#include "platform/input/InputEvent.h"

namespace quendix {

// What the global event monitor hands its registered objects, on its handler
// queue, one event at a time. `location` is the pointer in global
// coordinates with the origin at the bottom left of the primary screen
// (y up), read when the tap handled the event; `timestamp` is the event's
// time in seconds of the host clock (uptime).
class MouseEventHandler {
 public:
  virtual ~MouseEventHandler() = default;
  virtual void handleMouseDown(Point location, double timestamp) = 0;
  virtual void handleMouseUp(Point location, double timestamp) = 0;
  virtual void handleRightMouseDown(Point location, double timestamp) = 0;
  virtual void handleMouseMoved(Point location, double timestamp) = 0;
  virtual void handleMouseDragged(Point location, double timestamp) = 0;
  virtual void handleScrollWheel(const InputEvent& event, Point location,
                                 double timestamp) = 0;
};

class KeyboardEventHandler {
 public:
  virtual ~KeyboardEventHandler() = default;
  virtual void handleKeyDown(const InputEvent& event, Point location, double timestamp) = 0;
};

}  // namespace quendix
