#pragma once

#include <optional>
#include <vector>

#include "events/EventTracker.h"
#include "events/TrackedEventData.h"
#include "foundation/Task.h"

namespace quendix {

// The narrow interface through which the recording manager drives the event
// tracker over one recording:
//
//   prepareForNewRecording();          // while preparing: tracker idle, empty
//   pauseEventTracking(); resumeEventTracking();   // with every pause
//   auto events = captureEventsData().value();     // at the stop, first
//   stopEventTracking();               // then stop (clears the buffer)
//   cancelEventTracking();             // instead, when the recording is cancelled
//
// Starting the collection is not here: the screen recorder starts the
// tracker itself once its capture runs. Because both stops end with a forced
// reset, the list returned by `captureEventsData` is the only copy of the
// recording's events once the stop has run.
//
// Keeps no state of its own; every operation logs one line (two for the
// stops) and calls the tracker. Operations run on the caller's thread.
class RecordingEventManager {
 public:
  // Drives `tracker`, which must outlive the manager.
  explicit RecordingEventManager(EventTracker& tracker);

  void prepareForNewRecording();
  // With the recording's pause start and span (host clock), the time-line
  // cuts that span; else its own measure of the pause.
  void pauseEventTracking(std::optional<double> pausedAtHostSeconds = std::nullopt);
  void resumeEventTracking(std::optional<double> pausedSeconds = std::nullopt);
  // The records collected so far, read once every append scheduled before
  // the call has run. The task does not fail in practice; its `value()`
  // would rethrow a failure of the read. Call `value()` off the main thread
  // (or hop back with `onFinish`).
  Task<std::vector<TrackedEventData>> captureEventsData();
  void stopEventTracking();
  void cancelEventTracking();

 private:
  EventTracker& tracker_;
};

}  // namespace quendix
