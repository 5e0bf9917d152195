#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "events/EventJson.h"
#include "events/EventTracker.h"
#include "foundation/Clock.h"
#include "support/LogCapture.h"

namespace quendix::test {

// A fresh tracker on a virtual clock, with its log lines captured. The
// video starts at the clock's present time, so record times given in
// milliseconds are the video's time line directly.
class TrackerFixture : public ::testing::Test {
 protected:
  static constexpr Rect kRecordable{100, 100, 400, 300};
  static constexpr Rect kDisplay{0, 0, 1920, 1080};

  // Blocks still queued on the tracker log through `log`, so they must have
  // run before the captured logger goes away.
  ~TrackerFixture() override {
    if (tracker) records();
  }

  void startCollecting() { tracker->startListening(kRecordable, kDisplay, videoStart); }

  // Every append scheduled so far, once it has run.
  std::vector<TrackedEventData> records() { return tracker->getEventsDataAsync().value(); }
  std::string recordsJson() { return events::encodeEvents(records()); }

  void advance(std::chrono::milliseconds step) { clock.advance(step); }

  VirtualClock clock;
  ScopedClock scopedClock{clock};
  LogCapture log;
  double videoStart = clock.hostTimeSeconds();
  std::shared_ptr<EventTracker> tracker = EventTracker::create();
};

inline EventContext appContext(std::string name) {
  EventContext c;
  c.appName = std::move(name);
  return c;
}

}  // namespace quendix::test
