#include "events/MouseHandlers.h"

#include <cmath>
#include <exception>

#include "events/EventTracker.h"
#include "logging/Logger.h"

namespace quendix {

// ---- BaseHandler ------------------------------------------------------------

void BaseHandler::safelyProcessMouseEvent(Point globalLocation, EventType eventType,
                                          double externalTimestamp) {
  try {
    processMouseEvent(eventType, std::nullopt, globalLocation, externalTimestamp);
  } catch (const EventHandlerError& error) {
    handleProcessingError(error, eventType);
  } catch (const std::exception& error) {
    Logger::error(std::string("Unexpected error processing mouse event: ") + error.what());
  }
}

void BaseHandler::safelyProcessMouseEvent(Point globalLocation, EventType eventType,
                                          double externalTimestamp, EventContext eventContext) {
  try {
    processMouseEvent(eventType, std::move(eventContext), globalLocation, externalTimestamp);
  } catch (const EventHandlerError& error) {
    handleProcessingError(error, eventType);
  } catch (const std::exception& error) {
    Logger::error(std::string("Unexpected error processing mouse event with context: ") +
                  error.what());
  }
}

void BaseHandler::processMouseEvent(EventType eventType, std::optional<EventContext> eventContext,
                                    Point globalLocation, double timestamp) {
  auto tracker = this->tracker();
  if (!tracker) throw EventHandlerError{EventHandlerError::Kind::eventTrackerMissing, {}};
  if (!tracker->isInsideRecordableArea(globalLocation)) return;

  const CaptureGeometry geometry = tracker->geometry();
  const Point point = geometry.flipped(globalLocation);
  if (!geometry.finelyContains(point)) return;

  const std::int64_t t = tracker->timestampMs(timestamp);
  const auto [x, y] = geometry.relativeCoordinates(point);
  if (eventType == EventType::none && !tracker->isBeyondMinimumDistance(x, y)) return;
  if (eventContext) {
    tracker->enqueueEvent(x, y, t, eventType, std::move(*eventContext));
  } else {
    tracker->enqueueEvent(x, y, t, eventType);
  }
}

void BaseHandler::handleProcessingError(const EventHandlerError& error, EventType eventType) {
  const std::string raw(rawValue(eventType));
  switch (error.kind) {
    case EventHandlerError::Kind::eventTrackerMissing:
      Logger::error("Event tracker reference missing while processing " + raw + " event");
      break;
    case EventHandlerError::Kind::coordinateConversionFailed:
      Logger::warning("Coordinate conversion failed for " + raw + " event");
      break;
    case EventHandlerError::Kind::processingFailed:
      Logger::error("Failed to process " + raw + " event: " + error.message);
      break;
  }
}

// ---- MouseClickHandler --------------------------------------------------------

void MouseClickHandler::handleMouseDown(Point location, double timestamp) {
  std::lock_guard lock(stateLock_);
  pendingClickEvent_ = EventType::leftClick;
  pendingClickPosition_ = location;
  pendingClickTimestamp_ = timestamp;
  safelyProcessMouseEvent(location, EventType::none, timestamp);
}

void MouseClickHandler::handleMouseUp(bool isDragging) {
  std::lock_guard lock(stateLock_);
  auto tracker = this->tracker();
  if (!tracker) return;
  if (!isDragging && pendingClickEvent_ && pendingClickPosition_ && pendingClickTimestamp_) {
    // No coarse test here: the press decides, and a press outside the area
    // fails the fine one.
    const CaptureGeometry geometry = tracker->geometry();
    const Point point = geometry.flipped(*pendingClickPosition_);
    if (geometry.finelyContains(point)) {
      const std::int64_t t = tracker->timestampMs(*pendingClickTimestamp_);
      const auto [x, y] = geometry.relativeCoordinates(point);
      tracker->enqueueEvent(x, y, t, *pendingClickEvent_);
    }
  }
  pendingClickEvent_.reset();
  pendingClickPosition_.reset();
  pendingClickTimestamp_.reset();
}

void MouseClickHandler::clearPendingClick() {
  std::lock_guard lock(stateLock_);
  pendingClickEvent_.reset();
  pendingClickPosition_.reset();
  pendingClickTimestamp_.reset();
}

// ---- DragDropHandler ----------------------------------------------------------

void DragDropHandler::recordPotentialDragStart(Point location, double timestamp) {
  std::lock_guard lock(stateLock_);
  potentialDragStartTime_ = timestamp;
  potentialDragStartPosition_ = location;
  lastDragUpdateTime_ = 0;
}

void DragDropHandler::handleMouseDragged(Point location, double timestamp) {
  EventType type = EventType::none;
  {
    std::unique_lock lock(stateLock_);
    auto tracker = this->tracker();
    if (tracker && tracker->isDragging()) {
      if (timestamp - lastDragUpdateTime_ < dragThrottleThreshold) return;
    } else {
      if (!potentialDragStartPosition_) return;
      const double dx = location.x - potentialDragStartPosition_->x;
      const double dy = location.y - potentialDragStartPosition_->y;
      if (dx * dx + dy * dy <= dragStartThreshold * dragStartThreshold) return;
      if (tracker) {
        tracker->setDragging(true);
        tracker->mouseClickHandler().clearPendingClick();
      }
      type = EventType::dragStart;
    }
    lastDragUpdateTime_ = timestamp;
  }
  safelyProcessMouseEvent(location, type, timestamp);
}

void DragDropHandler::handleMouseUp(Point location, double timestamp) {
  auto tracker = this->tracker();
  if (!tracker || !tracker->isDragging()) return;
  tracker->mouseClickHandler().clearPendingClick();
  tracker->setDragging(false);
  safelyProcessMouseEvent(location, EventType::dragEnd, timestamp);
  std::lock_guard lock(stateLock_);
  potentialDragStartTime_.reset();
  potentialDragStartPosition_.reset();
  lastDragUpdateTime_ = 0;
}

void DragDropHandler::reset() {
  std::lock_guard lock(stateLock_);
  potentialDragStartTime_.reset();
  potentialDragStartPosition_.reset();
  lastDragUpdateTime_ = 0;
  if (auto tracker = this->tracker()) tracker->setDragging(false);
}

// ---- MouseMovementHandler -----------------------------------------------------

void MouseMovementHandler::handleMouseMoved(Point location, double timestamp) {
  if (timestamp - lastProcessedTime_.load() < minimumProcessingInterval) return;
  lastProcessedTime_.store(timestamp);
  safelyProcessMouseEvent(location, EventType::none, timestamp);
}

void MouseMovementHandler::reset() {
  lastProcessedTime_.store(0);
}

// ---- ScrollHandler ------------------------------------------------------------

void ScrollHandler::handleScroll(const InputEvent& event, Point location,
                                 double timestamp) {
  double elapsed = 0;
  double deltaX = 0;
  double deltaY = 0;
  std::string orientation;
  {
    std::lock_guard lock(stateLock_);
    auto tracker = this->tracker();
    if (!tracker) return;
    if (!tracker->isInsideRecordableArea(location)) return;
    lastScrollPosition_ = location;
    deltaY = event.scrollingDeltaY;
    deltaX = event.scrollingDeltaX;
    if (!event.hasPreciseScrollingDeltas) {
      deltaY *= wheelScrollScalingFactor;
      deltaX *= wheelScrollScalingFactor;
    }
    elapsed = timestamp - lastScrollEventTime_;
    if (elapsed >= scrollDebounceTime) lastScrollEventTime_ = timestamp;
    orientation = scrollOrientation(event);
    lastKnownOrientation_ = orientation;
  }
  const double distance = std::abs(deltaX) + std::abs(deltaY);
  if (elapsed < scrollDebounceTime || distance < minimumScrollThreshold) return;
  EventContext context;
  context.scrollOrientation = orientation;
  context.scrollDistance = static_cast<std::int64_t>(std::trunc(distance));
  safelyProcessMouseEvent(location, EventType::scroll, timestamp, std::move(context));
}

std::string ScrollHandler::scrollOrientation(const InputEvent& event) {
  const double dx = event.scrollingDeltaX;
  const double dy = event.scrollingDeltaY;
  if (std::abs(dy) > std::abs(dx)) return dy > 0 ? "up" : "down";
  if (dx == 0) return "up";
  return dx > 0 ? "right" : "left";
}

void ScrollHandler::reset() {
  std::lock_guard lock(stateLock_);
  lastScrollEventTime_ = 0;
  lastKnownOrientation_ = "up";
  lastScrollPosition_.reset();
}

}  // namespace quendix
