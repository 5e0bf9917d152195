#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "events/EventContext.h"
#include "events/EventType.h"
#include "foundation/Geometry.h"
#include "platform/input/InputEvent.h"

namespace quendix {

class EventTracker;

// Why the shared work of a handler could not record an event.
struct EventHandlerError {
  enum class Kind { processingFailed, eventTrackerMissing, coordinateConversionFailed };
  Kind kind;
  std::string message;  // processingFailed only
};

// The work every mouse event shares: the area tests, the change to the
// capture's coordinates and the video's time line, and the hand-over to the
// tracker. Locations are bottom-left-origin global points as the monitor
// delivers them, times seconds of the host clock. Handlers run on the
// monitor's handler queue; `reset` comes from whoever clears the tracker's
// session, and each handler's lock keeps the two apart. Lock order: the drag
// handler's, then the click handler's, then the tracker's.
class BaseHandler {
 public:
  explicit BaseHandler(std::weak_ptr<EventTracker> tracker) : eventTracker_(std::move(tracker)) {}
  virtual ~BaseHandler() = default;

  // Records one event; errors are logged, never passed on.
  void safelyProcessMouseEvent(Point globalLocation, EventType eventType,
                               double externalTimestamp);
  void safelyProcessMouseEvent(Point globalLocation, EventType eventType,
                               double externalTimestamp, EventContext eventContext);
  // Clears the handler's gesture state.
  virtual void reset() = 0;

 protected:
  // Throws EventHandlerError.
  void processMouseEvent(EventType eventType, std::optional<EventContext> eventContext,
                         Point globalLocation, double timestamp);
  static void handleProcessingError(const EventHandlerError& error, EventType eventType);

  std::shared_ptr<EventTracker> tracker() const { return eventTracker_.lock(); }

 private:
  std::weak_ptr<EventTracker> eventTracker_;
};

// Left clicks, written at the release with the press's place and time.
class MouseClickHandler final : public BaseHandler {
 public:
  using BaseHandler::BaseHandler;

  void handleMouseDown(Point location, double timestamp);
  // `isDragging`: the tracker's drag flag before the release was handled.
  void handleMouseUp(bool isDragging);
  // Forgets the click waiting for its release (a drag took it over).
  void clearPendingClick();
  void reset() override { clearPendingClick(); }

 private:
  std::mutex stateLock_;
  std::optional<EventType> pendingClickEvent_;
  std::optional<Point> pendingClickPosition_;
  std::optional<double> pendingClickTimestamp_;  // seconds
};

// Drags: start once the pointer is more than 10 points from the press.
class DragDropHandler final : public BaseHandler {
 public:
  static constexpr double dragStartThreshold = 10.0;      // points
  static constexpr double dragThrottleThreshold = 0.016;  // seconds

  using BaseHandler::BaseHandler;

  void recordPotentialDragStart(Point location, double timestamp);
  void handleMouseDragged(Point location, double timestamp);
  // Called only when the tracker saw a running drag.
  void handleMouseUp(Point location, double timestamp);
  void reset() override;

 private:
  std::mutex stateLock_;
  std::optional<double> potentialDragStartTime_;
  std::optional<Point> potentialDragStartPosition_;
  double lastDragUpdateTime_ = 0;  // seconds
};

// The cursor's trail, at most one position every 16 ms.
class MouseMovementHandler final : public BaseHandler {
 public:
  static constexpr double minimumProcessingInterval = 0.016;  // seconds

  using BaseHandler::BaseHandler;

  void handleMouseMoved(Point location, double timestamp);
  void reset() override;

 private:
  // Handler queue, and the reset that clears the session.
  std::atomic<double> lastProcessedTime_{0};
};

// Scrolls with their direction and distance, at most one every 16 ms.
class ScrollHandler final : public BaseHandler {
 public:
  static constexpr double minimumScrollThreshold = 1.0;
  // Wheel steps become points at this rate.
  static constexpr double wheelScrollScalingFactor = 30.0;
  static constexpr double scrollDebounceTime = 0.016;  // seconds

  using BaseHandler::BaseHandler;

  void handleScroll(const InputEvent& event, Point location, double timestamp);
  // "up", "down", "left" or "right" for the unscaled deltas.
  static std::string scrollOrientation(const InputEvent& event);
  void reset() override;

 private:
  std::mutex stateLock_;
  double lastScrollEventTime_ = 0;  // seconds
  std::string lastKnownOrientation_ = "up";
  std::optional<Point> lastScrollPosition_;
};

}  // namespace quendix
