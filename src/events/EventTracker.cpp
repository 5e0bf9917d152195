#include "events/EventTracker.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "events/GlobalEventMonitor.h"
#include "events/KeyboardHandler.h"
#include "events/MouseHandlers.h"
#include "foundation/Clock.h"
#include "logging/Logger.h"
#include "platform/input/InputSystem.h"

namespace quendix {

namespace {

constexpr const char* kEventsQueueLabel = "com.quendix.eventTracker.eventsQueue";
constexpr const char* kObserverQueueLabel = "com.quendix.eventTracker.observerQueue";

// Values above this are seconds since 1970, anything else host uptime: no
// machine has been up for 31 years, and no wall clock is set before 2001.
constexpr double kEpochSecondsThreshold = 1'000'000'000.0;

// Clock alignments within this many milliseconds leave the records alone:
// a frame at 60 fps is 16.7 ms, so smaller differences are start-up jitter.
constexpr std::int64_t kSyncToleranceMs = 10;

// Shortest text that reads back as the same double, with at least one
// decimal ("48000.0", "1.0166666666666666").
std::string formatSeconds(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// Milliseconds between two host times, cut toward zero. As in the time
// line, the span is first rounded to whole microseconds so that
// representation noise (0.011 s stored as 0.0109999...) cannot cost a
// millisecond.
std::int64_t wholeMillisecondsBetween(double from, double to) {
  const double ms = std::round((to - from) * 1e6) / 1e3;
  return static_cast<std::int64_t>(std::trunc(ms));
}

// A record the tracker writes itself: a position, a time and a word (or
// none), every other field absent.
TrackedEventData markerRecord(std::int64_t x, std::int64_t y, std::int64_t t,
                              std::optional<std::string> word) {
  TrackedEventData record;
  record.x = x;
  record.y = y;
  record.t = t;
  record.e = std::move(word);
  return record;
}

}  // namespace

// ---- Creation -----------------------------------------------------------

EventTracker::EventTracker(Passkey, std::size_t bufferCap, Environment environment)
    : bufferCap_(bufferCap),
      environment_(std::move(environment)),
      eventsQueue_(kEventsQueueLabel, DispatchQueue::Kind::concurrent),
      observerQueue_(kObserverQueueLabel, DispatchQueue::Kind::serial) {}

std::shared_ptr<EventTracker> EventTracker::create(std::size_t bufferCap, Environment environment) {
  auto tracker = std::make_shared<EventTracker>(Passkey{}, bufferCap, std::move(environment));
  tracker->createHandlers();
  const std::shared_ptr<InputSystem> input = tracker->environment_.input;
  if (!input) return tracker;

  std::weak_ptr<EventTracker> weak = tracker;
  tracker->setPrimaryScreenFrameSource([input]() -> std::optional<Rect> {
    const auto frame = input->primaryScreenFrame();
    if (!frame) return std::nullopt;
    return Rect{frame->x, frame->y, frame->width, frame->height};
  });
  tracker->activationSubscription_ = input->observeFrontmostApplication([weak] {
    DispatchQueue::main().async([weak] {
      if (auto self = weak.lock()) self->updateFrontmostApp();
    });
  });
  tracker->screenSubscription_ = input->observeScreenChanges([weak] {
    DispatchQueue::main().async([weak] {
      if (auto self = weak.lock()) self->updatePrimaryScreenFrame();
    });
  });
  DispatchQueue::main().async([weak] {
    auto self = weak.lock();
    if (!self) return;
    self->updatePrimaryScreenFrame();
    self->updateFrontmostApp();
  });
  return tracker;
}

void EventTracker::createHandlers() {
  std::weak_ptr<EventTracker> weak = weak_from_this();
  mouseMovementHandler_ = std::make_shared<MouseMovementHandler>(weak);
  mouseClickHandler_ = std::make_shared<MouseClickHandler>(weak);
  dragDropHandler_ = std::make_shared<DragDropHandler>(weak);
  scrollHandler_ = std::make_shared<ScrollHandler>(weak);
  std::shared_ptr<InputSystem> input = environment_.input;
  keyboardHandler_ = std::make_shared<KeyboardHandler>(weak, [input]() -> std::optional<Rect> {
    if (!input) return std::nullopt;
    const auto frame = input->focusedElementFrame();
    if (!frame || frame->width <= 0 || frame->height <= 0) return std::nullopt;
    return Rect{frame->x, frame->y, frame->width, frame->height};
  });
}

EventTracker::~EventTracker() {
  activationSubscription_.reset();
  screenSubscription_.reset();
  stopListening();
}

void EventTracker::assertNotOnEventsQueue([[maybe_unused]] const char* function) const {
#ifndef NDEBUG
  if (eventsQueue_.isCurrent()) {
    Logger::error(std::string(function) + " waits on " + kEventsQueueLabel +
                  " and must not be called from it");
    assert(!"EventTracker: waiting on the events queue from the events queue");
  }
#endif
}

// ---- Clock --------------------------------------------------------------

double EventTracker::uptimeSeconds(double value) {
  if (value <= kEpochSecondsThreshold) return value;
  Clock& clock = Clock::current();
  const double wallSeconds =
      std::chrono::duration<double>(clock.wallNow().time_since_epoch()).count();
  return clock.hostTimeSeconds() - (wallSeconds - value);
}

std::int64_t EventTracker::currentTimestampMs() const {
  return timestampMs(Clock::current().hostTimeSeconds());
}

std::int64_t EventTracker::timestampMs(double eventTimeSeconds) const {
  const EventTimeline timeline = state_.withLock([](const SharedState& s) { return s.timeline; });
  return timeline.timestampMs(uptimeSeconds(eventTimeSeconds));
}

// ---- Appending ----------------------------------------------------------

void EventTracker::enqueueEvent(std::int64_t x, std::int64_t y, std::int64_t timestamp,
                                EventType eventType) {
  scheduleAppend(x, y, timestamp, eventType, std::nullopt);
}

void EventTracker::enqueueEvent(std::int64_t x, std::int64_t y, std::int64_t timestamp,
                                EventType eventType, EventContext eventContext) {
  scheduleAppend(x, y, timestamp, eventType, std::move(eventContext));
}

void EventTracker::scheduleAppend(std::int64_t x, std::int64_t y, std::int64_t timestamp,
                                  EventType eventType, std::optional<EventContext> eventContext) {
  std::weak_ptr<EventTracker> weak = weak_from_this();
  eventsQueue_.asyncBarrier([weak, x, y, timestamp, eventType, context = std::move(eventContext)] {
    if (auto self = weak.lock()) self->addEventData(x, y, timestamp, eventType, context);
  });
}

void EventTracker::addEventData(std::int64_t x, std::int64_t y, std::int64_t timestamp,
                                EventType eventType, std::optional<EventContext> eventContext) {
  if (!isCollectingForCurrentSession_.load()) return;

  // Times strictly increase: a tie with the last record, or an event the
  // handlers stamped earlier than it, moves just past it.
  std::int64_t t = timestamp;
  if (lastEvent_ && t == lastEvent_->t) t += 1;
  t = std::max(t, lastProcessedTimestamp_ + 1);

  // Markers go in before the cap: a dropped cursor position after a long
  // gap still leaves the gap's markers behind.
  if (lastEvent_ && t - lastEvent_->t >= pauseThresholdMs) insertPauseMarkers(t);

  const bool isCursorPosition = eventType == EventType::none;
  if (isCursorPosition && eventsData_.size() >= bufferCap_) {
    if (!didWarnBufferFull_) {
      didWarnBufferFull_ = true;
      Logger::warning("EventTracker: " + std::to_string(eventsData_.size()) +
                      " events buffered — dropping further cursor movement");
    }
    return;
  }

  TrackedEventData record;
  record.x = x;
  record.y = y;
  record.t = t;
  if (isCursorPosition) {
    record.m = true;
    record.c = std::move(eventContext);
  } else {
    record.e = std::string(rawValue(eventType));
    record.c = completedContext(std::move(eventContext));
  }
  appendRecord(record);
  notifyObservers(record);
}

void EventTracker::appendRecord(TrackedEventData record) {
  lastProcessedTimestamp_ = record.t;
  lastEvent_ = record;
  eventsData_.push_back(std::move(record));
}

EventContext EventTracker::completedContext(std::optional<EventContext> context) const {
  EventContext completed = context.value_or(EventContext{});
  if (!completed.appName) {
    completed.appName = state_.withLock([](const SharedState& s) { return s.frontmostApp.name; });
  }
  return completed;
}

void EventTracker::insertPauseMarkers(std::int64_t before) {
  if (eventsData_.empty()) return;
  TrackedEventData& last = eventsData_.back();
  const std::int64_t x = last.x;
  const std::int64_t y = last.y;

  TrackedEventData pauseStart;
  if (last.e) {
    pauseStart = markerRecord(x, y, last.t + pauseMarkerBufferMs, "pause_start");
    appendRecord(pauseStart);
  } else {
    // A cursor position becomes the pause's start where it stands; it keeps
    // its context, loses its cursor mark, and the clock stays where it is.
    pauseStart = markerRecord(x, y, last.t, "pause_start");
    pauseStart.c = last.c;
    last = pauseStart;
  }
  notifyObservers(pauseStart);

  TrackedEventData pauseEnd = markerRecord(x, y, before - pauseMarkerBufferMs, "pause_end");
  appendRecord(pauseEnd);
  notifyObservers(pauseEnd);

  // Where the pointer rested just before input resumed.
  TrackedEventData rest = markerRecord(x, y, before - pauseMarkerBufferMs + 1, std::nullopt);
  appendRecord(rest);
  notifyObservers(rest);
}

// ---- User pause ---------------------------------------------------------

void EventTracker::pause(std::optional<double> pausedAtHostSeconds) {
  Logger::info("Pausing event tracking");
  // The marker's time is the pause's start, taken now (or handed in): a
  // block that runs only after a quick resume must not stamp the resumed
  // clock instead.
  const double now = pausedAtHostSeconds.value_or(Clock::current().hostTimeSeconds());
  const std::int64_t pausedAt = timestampMs(now);
  std::weak_ptr<EventTracker> weak = weak_from_this();
  eventsQueue_.asyncBarrier([weak, pausedAt] {
    if (auto self = weak.lock()) self->addPausePlayEvent(pausedAt);
  });
  isPaused_.store(true);
  state_.withLock([now](SharedState& s) {
    if (!s.timeline.pausedSince) s.timeline.pausedSince = now;
  });
}

void EventTracker::addPausePlayEvent(std::int64_t timestamp) {
  if (!lastEvent_) {
    Logger::warning("Cannot add pause_play event: no previous events found");
    return;
  }
  // Deliberately outside the append's rules (collecting flag, ordering,
  // gaps, cap, observers): the marker records the user's own action.
  TrackedEventData marker = markerRecord(lastEvent_->x, lastEvent_->y, timestamp, "pause_play");
  appendRecord(marker);
  Logger::info("Added pause_play event at coordinates (" + std::to_string(marker.x) + ", " +
               std::to_string(marker.y) + ") with timestamp " + std::to_string(marker.t));
}

void EventTracker::resume(std::optional<double> frameAlignedDuration) {
  Logger::info("Resuming event tracking");
  const double now = Clock::current().hostTimeSeconds();
  const double pausedTotal = state_.withLock([&](SharedState& s) {
    s.timeline.resume(now, frameAlignedDuration);
    return s.timeline.pausedTotal;
  });
  Logger::info("Event tracking resumed, total pause time: " + formatSeconds(pausedTotal) + "s");
  isPaused_.store(false);
}

// ---- Clock alignment ----------------------------------------------------

void EventTracker::updateVideoStartTimestamp(double videoStartTimestamp) {
  assertNotOnEventsQueue(__func__);
  const double newStart = uptimeSeconds(videoStartTimestamp);
  const std::optional<double> oldStart =
      state_.withLock([](const SharedState& s) { return s.timeline.videoStart; });
  const std::size_t n = eventCount();
  const std::string count = std::to_string(n);
  auto setVideoStart = [this, newStart] {
    state_.withLock([newStart](SharedState& s) { s.timeline.videoStart = newStart; });
  };

  Logger::info("TIMESTAMP_SYNC: Updating video start timestamp from " +
               formatSeconds(oldStart.value_or(0.0)) + " to " + formatSeconds(newStart));

  if (!isCollectingForCurrentSession_.load()) {
    if (n > 0 && oldStart) {
      Logger::info("TIMESTAMP_SYNC: Ignoring sync after session ended (" + count +
                   " events retained until reset)");
      return;
    }
    if (n > 0) {
      Logger::warning("TIMESTAMP_SYNC: Found " + count +
                      " events before video start was set for this session — clearing stale "
                      "events instead of adjusting");
    }
    clearSessionState("TIMESTAMP_SYNC before session collect (pendingWas=" + count + ")");
    setVideoStart();
    Logger::info(
        "TIMESTAMP_SYNC: Set video start without adjusting events (session not collecting; "
        "pendingWas=" +
        count + ")");
    return;
  }

  if (!oldStart) {
    if (n > 0) {
      Logger::warning("TIMESTAMP_SYNC: " + count +
                      " events exist but session video start was never set — keeping events and "
                      "setting baseline (no wipe)");
    }
    setVideoStart();
    Logger::info("TIMESTAMP_SYNC: Set initial session video start without event adjustment");
    return;
  }

  const std::int64_t d = wholeMillisecondsBetween(*oldStart, newStart);
  const std::string dText = std::to_string(d);
  Logger::info("TIMESTAMP_SYNC: Time difference: " + dText +
               "ms - this should match the video delay");
  if (std::llabs(d) <= kSyncToleranceMs) {
    Logger::info("TIMESTAMP_SYNC: Time difference (" + dText +
                 "ms) is small, no adjustment needed");
  } else {
    bool sessionEnded = false;
    std::size_t adjusted = 0;
    eventsQueue_.syncBarrier([&] {
      if (!isCollectingForCurrentSession_.load()) {
        sessionEnded = true;
        return;
      }
      for (TrackedEventData& record : eventsData_) {
        record.t = std::max<std::int64_t>(0, record.t - d);
        ++adjusted;
      }
      if (!eventsData_.empty()) {
        lastProcessedTimestamp_ = eventsData_.back().t;
        lastEvent_ = eventsData_.back();
      }
    });
    if (sessionEnded) {
      Logger::warning("TIMESTAMP_SYNC: Session ended before adjustment — skipping pending events");
      return;
    }
    Logger::success("TIMESTAMP_SYNC: Successfully adjusted " + std::to_string(adjusted) +
                    " events by " + dText + "ms");
  }
  setVideoStart();
}

// ---- Clearing and reading -----------------------------------------------

std::size_t EventTracker::clearPendingEventsOnly(const std::string& reason) {
  assertNotOnEventsQueue(__func__);
  std::size_t n = 0;
  eventsQueue_.syncBarrier([&] {
    n = eventsData_.size();
    eventsData_.clear();  // keeps the storage for the next recording
    didWarnBufferFull_ = false;
    lastEvent_.reset();
    lastProcessedTimestamp_ = 0;
  });
  if (n > 0) {
    Logger::warning("EventTracker: Cleared " + std::to_string(n) + " stale/pending events (" +
                    reason + ")");
  }
  return n;
}

void EventTracker::clearSessionState(const std::string& reason) {
  if (clearPendingEventsOnly(reason) == 0) {
    Logger::info("EventTracker: Session state cleared (" + reason + ") — no pending events");
  }
  state_.withLock([](SharedState& s) { s.timeline = EventTimeline{}; });
  isPaused_.store(false);
  isDragging_.store(false);
  isCollectingForCurrentSession_.store(false);
  for (BaseHandler* handler : std::initializer_list<BaseHandler*>{
           mouseMovementHandler_.get(), mouseClickHandler_.get(), dragDropHandler_.get(),
           scrollHandler_.get(), keyboardHandler_.get()}) {
    handler->reset();
  }
  const auto resets = sessionResetHandlers_.get();
  for (const auto& reset : resets) reset();
  notifyObserversOfClear();
}

std::vector<TrackedEventData> EventTracker::copyEventsData() const {
  assertNotOnEventsQueue(__func__);
  std::vector<TrackedEventData> copy;
  eventsQueue_.sync([&] { copy = eventsData_; });
  return copy;
}

std::size_t EventTracker::eventCount() const {
  assertNotOnEventsQueue(__func__);
  std::size_t n = 0;
  eventsQueue_.sync([&] { n = eventsData_.size(); });
  return n;
}

Task<std::vector<TrackedEventData>> EventTracker::getEventsDataAsync() {
  std::shared_ptr<EventTracker> self = shared_from_this();
  return Task<std::vector<TrackedEventData>>::detached([self](std::stop_token) {
    std::vector<TrackedEventData> copy = self->copyEventsData();
    Logger::info("Async captured " + std::to_string(copy.size()) + " mouse trail positions");
    return copy;
  });
}

// ---- Collection ---------------------------------------------------------

void EventTracker::startListening(const Rect& recordableSourceRect, const Rect& displayFrame,
                                  std::optional<double> videoStartTimestamp) {
  const auto [isGranted, openSettings] = inputMonitoringPermission_.get();
  if (isGranted && !isGranted()) {
    Logger::warning("No input event tap (XInput). Event collection may be unreliable.");
    if (openSettings) openSettings();
  }

  clearSessionState("startListening — new recording");

  std::optional<Rect> screenFrame;
  if (DispatchQueue::main().isCurrent()) {
    const auto source = primaryScreenFrameSource_.get();
    if (source) screenFrame = source();
  }

  std::optional<double> videoStart;
  if (videoStartTimestamp) videoStart = uptimeSeconds(*videoStartTimestamp);
  state_.withLock([&](SharedState& s) {
    s.geometry.recordableSourceRect = recordableSourceRect;
    s.geometry.displayFrame = displayFrame;
    if (screenFrame) s.geometry.primaryScreenFrame = screenFrame;
    s.timeline = EventTimeline{};
    s.timeline.videoStart = videoStart;
  });

  // The clearing above already set the last processed time to 0 on the
  // events queue, where that field lives.
  isPaused_.store(false);
  isCollectingForCurrentSession_.store(true);
  Logger::info("EventTracker: Listening started for new session (videoStart=" +
               formatSeconds(videoStart.value_or(0.0)) + ")");

  const auto& monitor = environment_.monitor;
  if (!monitor) return;
  monitor->addMouseEventHandler(std::shared_ptr<MouseEventHandler>(shared_from_this(), this));
  monitor->addKeyboardEventHandler(std::shared_ptr<KeyboardEventHandler>(shared_from_this(), this));
  // Removals of a stop just before may still be queued, and the last of them
  // stops the monitor: wait until they have run, or the monitor would be
  // found running here and stopped right after, leaving us unheard.
  monitor->hasHandlers();
  if (!monitor->isMonitoring()) {
    monitor->startMonitoring();
    isEventMonitorInitialized_.store(true);
  }
}

void EventTracker::stopListening() {
  isCollectingForCurrentSession_.store(false);
  const auto& monitor = environment_.monitor;
  if (!monitor) return;
  monitor->removeMouseEventHandler(this);
  monitor->removeKeyboardEventHandler(this);
  std::weak_ptr<EventTracker> weak = weak_from_this();
  DispatchQueue::main().asyncAfter(kMonitorStopDelay, [weak] {
    if (auto self = weak.lock()) self->stopMonitorIfUnused();
  });
}

void EventTracker::stopMonitorIfUnused() {
  const auto& monitor = environment_.monitor;
  if (monitor->hasHandlers() || !monitor->isMonitoring()) return;
  Logger::info("EventTracker: No active handlers remain, stopping GlobalEventMonitor");
  monitor->stopMonitoring();
  isEventMonitorInitialized_.store(false);
}

void EventTracker::forceResetEventMonitoring() {
  if (const auto& monitor = environment_.monitor) {
    monitor->removeMouseEventHandler(this);
    monitor->removeKeyboardEventHandler(this);
    if (monitor->isMonitoring()) {
      monitor->stopMonitoring();
      isEventMonitorInitialized_.store(false);
    }
  }
  clearSessionState("forceResetEventMonitoring");
  Logger::info("EventTracker: Forced reset of all event monitoring systems");
}

void EventTracker::setInputMonitoringPermission(std::function<bool()> isGranted,
                                                std::function<void()> openSettings) {
  inputMonitoringPermission_.set({std::move(isGranted), std::move(openSettings)});
}

// ---- Input ----------------------------------------------------------------

bool EventTracker::dropsInput() const {
  const bool ours = state_.withLock([](const SharedState& s) { return s.frontmostApp.isOurApp; });
  return ours || isPaused_.load();
}

void EventTracker::handleMouseDown(Point location, double timestamp) {
  if (dropsInput()) return;
  mouseClickHandler_->handleMouseDown(location, timestamp);
  dragDropHandler_->recordPotentialDragStart(location, timestamp);
}

void EventTracker::handleMouseUp(Point location, double timestamp) {
  if (dropsInput()) return;
  const bool dragging = isDragging_.load();
  if (dragging) dragDropHandler_->handleMouseUp(location, timestamp);
  mouseClickHandler_->handleMouseUp(dragging);
}

void EventTracker::handleRightMouseDown(Point location, double timestamp) {
  if (dropsInput()) return;
  mouseClickHandler_->safelyProcessMouseEvent(location, EventType::rightClick, timestamp);
}

void EventTracker::handleMouseMoved(Point location, double timestamp) {
  if (dropsInput()) return;
  mouseMovementHandler_->handleMouseMoved(location, timestamp);
}

void EventTracker::handleMouseDragged(Point location, double timestamp) {
  if (dropsInput()) return;
  dragDropHandler_->handleMouseDragged(location, timestamp);
}

void EventTracker::handleScrollWheel(const InputEvent& event, Point location, double timestamp) {
  if (dropsInput()) return;
  scrollHandler_->handleScroll(event, location, timestamp);
}

void EventTracker::handleKeyDown(const InputEvent& event, Point location, double timestamp) {
  if (dropsInput()) return;
  keyboardHandler_->handleKeyDown(event, location, timestamp);
}

// ---- Geometry -----------------------------------------------------------

void EventTracker::updatePrimaryScreenFrame() {
  if (!DispatchQueue::main().isCurrent()) return;
  const auto source = primaryScreenFrameSource_.get();
  if (!source) return;
  const std::optional<Rect> frame = source();
  if (!frame) return;
  state_.withLock([&](SharedState& s) { s.geometry.primaryScreenFrame = frame; });
}

bool EventTracker::isInsideRecordableArea(Point point) const {
  return geometry().coarselyContains(point);
}

std::pair<std::int64_t, std::int64_t> EventTracker::relativeCoordinates(Point point) const {
  return geometry().relativeCoordinates(point);
}

std::optional<Rect> EventTracker::clipToRecordableArea(const Rect& rect) const {
  return geometry().clipToRecordableArea(rect);
}

bool EventTracker::isBeyondMinimumDistance(std::int64_t x, std::int64_t y) const {
  assertNotOnEventsQueue(__func__);
  std::optional<std::pair<std::int64_t, std::int64_t>> last;
  eventsQueue_.sync([&] {
    if (lastEvent_) last.emplace(lastEvent_->x, lastEvent_->y);
  });
  if (!last) return true;
  const double dx = static_cast<double>(x - last->first);
  const double dy = static_cast<double>(y - last->second);
  return dx * dx + dy * dy >= minDistanceThresholdSquared;
}

// ---- State --------------------------------------------------------------

EventTracker::FrontmostApp EventTracker::frontmostApp() const {
  return state_.withLock([](const SharedState& s) { return s.frontmostApp; });
}

void EventTracker::setFrontmostApp(FrontmostApp app) {
  state_.withLock([&](SharedState& s) { s.frontmostApp = std::move(app); });
}

void EventTracker::updateFrontmostApp() {
  if (!environment_.input) return;
  const std::optional<FrontmostApplication> active = environment_.input->frontmostApplication();
  FrontmostApp app;
  if (active) {
    app.name = active->name;
    app.bundleId = active->identifier;
    app.isOurApp = active->isThisProcess;
  }
  setFrontmostApp(std::move(app));
}

EventTimeline EventTracker::timeline() const {
  return state_.withLock([](const SharedState& s) { return s.timeline; });
}

EventTracker::Geometry EventTracker::geometry() const {
  return state_.withLock([](const SharedState& s) { return s.geometry; });
}

void EventTracker::setPrimaryScreenFrameSource(std::function<std::optional<Rect>()> source) {
  primaryScreenFrameSource_.set(std::move(source));
}

void EventTracker::setSessionResetHandlers(std::vector<std::function<void()>> resets) {
  sessionResetHandlers_.set(std::move(resets));
}

// ---- Observers ----------------------------------------------------------

void EventTracker::addObserver(const std::shared_ptr<EventTrackerObserver>& observer) {
  eventObservers_.withLock([&](std::vector<std::weak_ptr<EventTrackerObserver>>& list) {
    std::erase_if(list, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : list) {
      if (weak.lock() == observer) return;
    }
    list.push_back(observer);
  });
}

void EventTracker::removeObserver(const EventTrackerObserver* observer) {
  eventObservers_.withLock([&](std::vector<std::weak_ptr<EventTrackerObserver>>& list) {
    std::erase_if(list, [&](const auto& weak) {
      auto strong = weak.lock();
      return !strong || strong.get() == observer;
    });
  });
}

std::vector<std::shared_ptr<EventTrackerObserver>> EventTracker::liveObservers() {
  return eventObservers_.withLock([](const std::vector<std::weak_ptr<EventTrackerObserver>>& list) {
    std::vector<std::shared_ptr<EventTrackerObserver>> live;
    for (const auto& weak : list) {
      if (auto strong = weak.lock()) live.push_back(std::move(strong));
    }
    return live;
  });
}

void EventTracker::notifyObservers(const TrackedEventData& record) {
  auto observers = liveObservers();
  if (observers.empty()) return;
  std::weak_ptr<EventTracker> weak = weak_from_this();
  observerQueue_.async([weak, observers = std::move(observers), record] {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& observer : observers) observer->eventTracker(*self, record);
  });
}

void EventTracker::notifyObserversOfClear() {
  auto observers = liveObservers();
  if (observers.empty()) return;
  std::weak_ptr<EventTracker> weak = weak_from_this();
  observerQueue_.async([weak, observers = std::move(observers)] {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& observer : observers) observer->eventTrackerDidClearSession(*self);
  });
}

}  // namespace quendix
