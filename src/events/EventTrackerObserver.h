#pragma once

#include "events/TrackedEventData.h"

namespace quendix {

class EventTracker;

// An object that wants to hear about the tracker's records. Register with
// `EventTracker::addObserver`; the tracker holds observers weakly, so an
// observer that goes away simply stops being called.
//
// Calls arrive on the tracker's observer queue, never on its events queue,
// in the order the tracker produced them. Nothing in the program registers
// an observer today; the hook exists for tools and future views.
class EventTrackerObserver {
 public:
  virtual ~EventTrackerObserver() = default;

  // A record went into the buffer (pause markers included).
  virtual void eventTracker(EventTracker& tracker, const TrackedEventData& didRecord) {
    (void)tracker;
    (void)didRecord;
  }
  // The tracker's session state was cleared.
  virtual void eventTrackerDidClearSession(EventTracker& tracker) { (void)tracker; }
};

}  // namespace quendix
