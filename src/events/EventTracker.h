#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "events/CaptureGeometry.h"
#include "events/EventContext.h"
#include "events/EventTimeline.h"
#include "events/EventTrackerObserver.h"
#include "events/EventType.h"
#include "events/InputEventHandlers.h"
#include "events/TrackedEventData.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Geometry.h"
#include "foundation/LockedValue.h"
#include "foundation/Subscription.h"
#include "foundation/Task.h"

namespace quendix {

class DragDropHandler;
class GlobalEventMonitor;
class InputSystem;
class KeyboardHandler;
class MouseClickHandler;
class MouseMovementHandler;
class ScrollHandler;

// The one collector of interaction events during a recording.
//
// The input handlers turn what the event tap delivers into record positions
// and times and hand them over with `enqueueEvent`; the tracker keeps the
// buffer, the clock against the video's time line, the pause markers, the
// cap, and hands the buffer over when the recording stops.
//
// How a handler plugs in (on the monitor's handler queue, one event at a
// time; the tracker has already dropped the event while paused or while our
// own app is frontmost):
//
//   if (!tracker.isInsideRecordableArea(location)) return;
//   const CaptureGeometry geometry = tracker.geometry();
//   auto [x, y] = geometry.relativeCoordinates(geometry.flipped(location));
//   tracker.enqueueEvent(x, y, tracker.timestampMs(eventHostTimeSeconds),
//                        EventType::leftClick);           // returns at once
//
// Threads and locks:
//  - The buffer (`eventsData`, `lastEvent`, `lastProcessedTimestamp`, the
//    cap warning) belongs to the concurrent queue
//    "com.quendix.eventTracker.eventsQueue": every change runs there as a
//    barrier block, every read as a plain `sync` block, so appends run in
//    the order they were scheduled and reads see every append scheduled
//    before them.
//  - Geometry, time line and frontmost application sit behind one state
//    lock, taken for each single read or write and never held across another
//    lock or a queue. A handler's own lock is taken before it, never after.
//  - The paused, dragging and collecting flags are atomics read without a
//    common lock: one event seeing a flag late or early is accepted.
//  - Observers are called on the serial queue
//    "com.quendix.eventTracker.observerQueue".
//  - The input operations run on the monitor's handler queue
//    "com.quendix.eventMonitor.handlerQueue"; the handlers' resets run on
//    the thread that clears the session. Activation and screen notices are
//    handled on the main queue, as is the delayed check after a stop.
//  - Operations that wait on the events queue (`updateVideoStartTimestamp`,
//    `clearPendingEventsOnly`, `clearSessionState`, `isBeyondMinimumDistance`,
//    `eventCount`) must never be called from a block of that queue.
//
// Lifetime: build with `create()` (shared ownership); scheduled blocks hold
// the tracker weakly and do nothing once it is gone. The program makes its
// one tracker over its input system and keeps it for the process.
//
// Input: while listening the tracker is registered with the global event
// monitor as its mouse and keyboard handler. Every event is dropped while
// this program's own window is the active one or while paused; the rest goes
// to the five input handlers, which own the gesture state.
class EventTracker : public std::enable_shared_from_this<EventTracker>,
                     public MouseEventHandler,
                     public KeyboardEventHandler {
 public:
  // The capture's geometry. Rectangles are in global screen coordinates.
  using Geometry = CaptureGeometry;

  // The frontmost application as last seen. `name` is "" when unknown.
  struct FrontmostApp {
    std::string name;
    std::optional<std::string> bundleId;
    // The active window is this program's own.
    bool isOurApp = false;

    bool operator==(const FrontmostApp&) const = default;
  };

  // Squared distance, in points, a cursor position must lie from the last
  // record to be kept (5 points): thins the pointer's trail.
  static constexpr double minDistanceThresholdSquared = 25.0;
  // Input gap, in milliseconds, from which pause markers are written.
  static constexpr std::int64_t pauseThresholdMs = 250;
  // Distance of the pause markers from the records around them.
  static constexpr std::int64_t pauseMarkerBufferMs = 16;
  // Records from which cursor positions are dropped. At about 60 positions
  // a second this is close to two hours of constant movement; above it the
  // buffer's memory (and the upload) would grow without bound. Clicks, keys,
  // scrolls, drags and markers are kept whatever the count.
  static constexpr std::size_t maxBufferedEvents = 400'000;

  // Where input comes from. Without a monitor the tracker takes records
  // only through `enqueueEvent`; without an input system it knows no
  // frontmost application and no focused element (so records no keys).
  struct Environment {
    std::shared_ptr<GlobalEventMonitor> monitor;
    std::shared_ptr<InputSystem> input;
  };

  // A tracker over `environment`. Tests may lower
  // the cap to reach it cheaply. With an input system it follows the active
  // application and the primary screen (notices handled on the main queue)
  // and, on the main queue, takes both once.
  static std::shared_ptr<EventTracker> create(std::size_t bufferCap = maxBufferedEvents,
                                              Environment environment = {});

  // Clears the collecting flag, as a stop would.
  ~EventTracker();
  EventTracker(const EventTracker&) = delete;
  EventTracker& operator=(const EventTracker&) = delete;

  // ---- Clock ----------------------------------------------------------

  // Turns a time from outside into uptime: a value above 1,000,000,000 is
  // taken for seconds since 1970 and moved onto the host clock; anything
  // else is uptime already. Thread-safe.
  static double uptimeSeconds(double value);
  // The time line now, in milliseconds. Thread-safe.
  std::int64_t currentTimestampMs() const;
  // The time line at an event's own host time (seconds, either clock): what
  // a handler stamps its record with. Thread-safe.
  std::int64_t timestampMs(double eventTimeSeconds) const;

  // ---- Appending (any thread but the events queue) ---------------------

  // Schedules the append of one record and returns at once. `x`, `y` are
  // relative to the recordable area, `timestamp` in milliseconds on the time
  // line. Records arriving while not collecting are dropped. The tracker
  // fills in the frontmost application's name when the context has none.
  void enqueueEvent(std::int64_t x, std::int64_t y, std::int64_t timestamp, EventType eventType);
  void enqueueEvent(std::int64_t x, std::int64_t y, std::int64_t timestamp, EventType eventType,
                    EventContext eventContext);

  // ---- User pause (recording manager, screen recorder) -----------------

  // Writes a "pause_play" marker at the last record's position, stamped with
  // the pause's start; stops the clock and makes the handlers drop input.
  // `pausedAtHostSeconds`: the recording's pause start when it has one.
  void pause(std::optional<double> pausedAtHostSeconds = std::nullopt);
  // Closes the pause (with the span the video writer cut out, in seconds,
  // when the screen recorder knows it) and lets input through again. No
  // marker is written on resume.
  void resume(std::optional<double> frameAlignedDuration = std::nullopt);

  // Aligns the clock to the video's first frame (a time in seconds, either
  // clock). Called once the first frame is written. Waits on the events
  // queue.
  void updateVideoStartTimestamp(double videoStartTimestamp);

  // ---- Clearing and reading -------------------------------------------

  // Empties the buffer (keeping its storage) and returns how many records it
  // held; logs a warning naming `reason` when there were any. Waits.
  std::size_t clearPendingEventsOnly(const std::string& reason);
  // Empties the buffer and resets the clock, the flags and the handlers'
  // state; geometry and frontmost application stay. Waits.
  void clearSessionState(const std::string& reason);
  // A copy of the buffer, taken on a task thread once every append
  // scheduled before this call has run. Never fails; the buffer stays until
  // the next clearing.
  Task<std::vector<TrackedEventData>> getEventsDataAsync();

  // ---- Collection (screen recorder; recording event manager) -----------

  // Starts collecting for a new session: clears the session state, stores
  // the geometry and sets the video start (seconds, either clock; absent
  // until the first frame aligns it), registers with the monitor and starts
  // it unless it runs. A second call starts over. Waits for the monitor's
  // handler queue: never call it from there.
  void startListening(const Rect& recordableSourceRect, const Rect& displayFrame,
                      std::optional<double> videoStartTimestamp);
  // Stops accepting records and unregisters; buffer and clock stay for
  // reading. Half a second later, on the main queue, stops the monitor when
  // nothing registered again meanwhile.
  void stopListening();
  // Unregisters, stops the monitor at once and clears everything of the
  // session.
  void forceResetEventMonitoring();
  bool isEventMonitorInitialized() const { return isEventMonitorInitialized_.load(); }
  // Delay from a stop to the check that stops an unused monitor.
  static constexpr Clock::Duration kMonitorStopDelay = std::chrono::milliseconds(500);

  // Whether input monitoring was granted when last checked, and how to show
  // the user where to grant it; asked at every start. Absent: granted.
  void setInputMonitoringPermission(std::function<bool()> isGranted,
                                    std::function<void()> openSettings);

  // ---- Input (the monitor's handler queue) -----------------------------

  void handleMouseDown(Point location, double timestamp) override;
  void handleMouseUp(Point location, double timestamp) override;
  void handleRightMouseDown(Point location, double timestamp) override;
  void handleMouseMoved(Point location, double timestamp) override;
  void handleMouseDragged(Point location, double timestamp) override;
  void handleScrollWheel(const InputEvent& event, Point location, double timestamp) override;
  void handleKeyDown(const InputEvent& event, Point location, double timestamp) override;

  MouseClickHandler& mouseClickHandler() { return *mouseClickHandler_; }

  // ---- Geometry (any thread but the events queue) ----------------------

  // On the main thread, takes the first screen's frame from the screen
  // source; elsewhere, or when the source knows no screen, keeps the value.
  void updatePrimaryScreenFrame();
  // Coarse test of a bottom-left-origin point against the recordable area
  // with a 10-point margin, flipped with the display's height.
  bool isInsideRecordableArea(Point bottomLeftOriginPoint) const;
  // A top-left-origin point relative to the recordable area's origin,
  // rounded to whole points (halves away from zero).
  std::pair<std::int64_t, std::int64_t> relativeCoordinates(Point topLeftOriginPoint) const;
  // A bottom-left-origin rectangle clipped to the recordable area, in
  // top-left-origin global coordinates; nothing when they do not overlap.
  std::optional<Rect> clipToRecordableArea(const Rect& bottomLeftOriginRect) const;
  // Whether record coordinates lie at least 5 points from the last record
  // (true when there is none). Waits on the events queue.
  bool isBeyondMinimumDistance(std::int64_t x, std::int64_t y) const;

  // ---- State the handlers and the wiring read or set -------------------

  bool isPaused() const { return isPaused_.load(); }
  bool isCollectingForCurrentSession() const { return isCollectingForCurrentSession_.load(); }
  bool isDragging() const { return isDragging_.load(); }
  void setDragging(bool dragging) { isDragging_.store(dragging); }

  FrontmostApp frontmostApp() const;
  // Called with the application that became active.
  void setFrontmostApp(FrontmostApp app);
  // Asks the input system which application is active.
  void updateFrontmostApp();
  EventTimeline timeline() const;
  Geometry geometry() const;
  // Number of buffered records. Waits on the events queue.
  std::size_t eventCount() const;

  // The screen list's first frame (bottom-left origin), or nothing when
  // there is no screen. Set once by the wiring; called on the main thread.
  void setPrimaryScreenFrameSource(std::function<std::optional<Rect>()> source);
  // Further `reset`s run, after the tracker's own handlers', by every
  // clearing of the session state. Set once by the wiring.
  void setSessionResetHandlers(std::vector<std::function<void()>> resets);

  // Observers are held weakly; adding one twice has no effect.
  void addObserver(const std::shared_ptr<EventTrackerObserver>& observer);
  void removeObserver(const EventTrackerObserver* observer);

 private:
  struct Passkey {};

 public:
  EventTracker(Passkey, std::size_t bufferCap, Environment environment);

 private:
  // State behind the one state lock.
  struct SharedState {
    Geometry geometry;
    EventTimeline timeline;
    FrontmostApp frontmostApp;
  };

  // ---- On the events queue only ----
  void addEventData(std::int64_t x, std::int64_t y, std::int64_t timestamp, EventType eventType,
                    std::optional<EventContext> eventContext);
  void insertPauseMarkers(std::int64_t before);
  EventContext completedContext(std::optional<EventContext> context) const;
  void addPausePlayEvent(std::int64_t timestamp);
  void appendRecord(TrackedEventData record);

  void notifyObservers(const TrackedEventData& record);
  void notifyObserversOfClear();
  std::vector<std::shared_ptr<EventTrackerObserver>> liveObservers();
  void scheduleAppend(std::int64_t x, std::int64_t y, std::int64_t timestamp, EventType eventType,
                      std::optional<EventContext> eventContext);
  std::vector<TrackedEventData> copyEventsData() const;
  void assertNotOnEventsQueue(const char* function) const;
  // Whether input is to be dropped: our own app is frontmost, or paused.
  bool dropsInput() const;
  void createHandlers();
  void stopMonitorIfUnused();

  // Cursor positions are dropped from this many buffered records on.
  const std::size_t bufferCap_;

  // ---- Buffer: written only by barrier blocks on eventsQueue_ ----
  bool didWarnBufferFull_ = false;
  std::vector<TrackedEventData> eventsData_;
  std::optional<TrackedEventData> lastEvent_;
  std::int64_t lastProcessedTimestamp_ = 0;  // milliseconds

  // ---- Behind the state lock ----
  LockedValue<SharedState> state_;

  // ---- Flags shared without a lock ----
  std::atomic<bool> isDragging_{false};
  std::atomic<bool> isPaused_{false};
  std::atomic<bool> isCollectingForCurrentSession_{false};
  std::atomic<bool> isEventMonitorInitialized_{false};

  // ---- Input ----
  const Environment environment_;
  std::shared_ptr<MouseMovementHandler> mouseMovementHandler_;
  std::shared_ptr<MouseClickHandler> mouseClickHandler_;
  std::shared_ptr<DragDropHandler> dragDropHandler_;
  std::shared_ptr<ScrollHandler> scrollHandler_;
  std::shared_ptr<KeyboardHandler> keyboardHandler_;
  Subscription activationSubscription_;
  Subscription screenSubscription_;
  LockedValue<std::pair<std::function<bool()>, std::function<void()>>> inputMonitoringPermission_;

  // ---- Wiring, set before use ----
  LockedValue<std::function<std::optional<Rect>()>> primaryScreenFrameSource_;
  LockedValue<std::vector<std::function<void()>>> sessionResetHandlers_;
  LockedValue<std::vector<std::weak_ptr<EventTrackerObserver>>> eventObservers_;

  mutable DispatchQueue eventsQueue_;
  DispatchQueue observerQueue_;
};

}  // namespace quendix
