#include <gtest/gtest.h>

#include "TrackerFixture.h"
#include "events/RecordingEventManager.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

class RecordingEventManagerTest : public test::TrackerFixture {
 protected:
  void SetUp() override {
    startCollecting();
    for (std::int64_t t : {10, 20, 30}) tracker->enqueueEvent(1, 2, t, EventType::leftClick);
  }

  RecordingEventManager manager{*tracker};
};

TEST_F(RecordingEventManagerTest, CaptureBeforeTheStopReturnsEverythingAfterItNothing) {
  const auto captured = manager.captureEventsData().value();
  ASSERT_EQ(captured.size(), 3u);
  EXPECT_EQ(captured.back().t, 30);
  EXPECT_TRUE(
      log.find("\u2139\uFE0F INFO [RecordingEventManager:captureEventsData] - "
               "Capturing events data asynchronously"));
  EXPECT_TRUE(
      log.find("[RecordingEventManager:captureEventsData] - "
               "Async captured event data count: 3"));

  manager.stopEventTracking();
  EXPECT_TRUE(manager.captureEventsData().value().empty());
  EXPECT_FALSE(tracker->isCollectingForCurrentSession());

  // Late input after the stop is not collected either.
  tracker->enqueueEvent(1, 2, 40, EventType::leftClick);
  EXPECT_TRUE(manager.captureEventsData().value().empty());
}

TEST_F(RecordingEventManagerTest, EachOperationLogsItsLinesAndDrivesTheTracker) {
  manager.prepareForNewRecording();
  EXPECT_TRUE(records().empty());
  EXPECT_TRUE(log.find("EventTracker: Cleared 3 stale/pending events (prepareForNewRecording)"));

  startCollecting();
  tracker->enqueueEvent(1, 2, 10, EventType::leftClick);
  advance(100ms);
  manager.pauseEventTracking();
  EXPECT_TRUE(tracker->isPaused());
  advance(1000ms);
  manager.resumeEventTracking();
  EXPECT_FALSE(tracker->isPaused());
  EXPECT_DOUBLE_EQ(tracker->timeline().pausedTotal, 1.0);

  manager.cancelEventTracking();
  EXPECT_TRUE(records().empty());
  EXPECT_FALSE(tracker->isCollectingForCurrentSession());

  const std::vector<std::string> expected = {
      "[RecordingEventManager:prepareForNewRecording] - Preparing event tracking for new "
      "recording — hard session reset",
      "[RecordingEventManager:pauseEventTracking] - Pausing event tracking",
      "[RecordingEventManager:resumeEventTracking] - Resuming event tracking",
      "[RecordingEventManager:cancelEventTracking] - Cancelling event tracking",
      "[RecordingEventManager:cancelEventTracking] - Resetting event monitoring after "
      "cancellation",
  };
  std::vector<std::string> managerLines;
  for (const auto& line : log.lines()) {
    if (line.find("[RecordingEventManager:") != std::string::npos) {
      managerLines.push_back(line.substr(line.find('[')));
    }
  }
  EXPECT_EQ(managerLines, expected);
}

TEST_F(RecordingEventManagerTest, StopLogsBothLinesAndLeavesTheTrackerIdle) {
  manager.pauseEventTracking();
  manager.stopEventTracking();
  EXPECT_TRUE(log.find("[RecordingEventManager:stopEventTracking] - Stopping event tracking"));
  EXPECT_TRUE(log.find("[RecordingEventManager:stopEventTracking] - Resetting event monitoring"));
  EXPECT_TRUE(log.find("EventTracker: Forced reset of all event monitoring systems"));
  EXPECT_FALSE(tracker->isPaused());
  EXPECT_EQ(tracker->timeline(), EventTimeline{});
}

}  // namespace
}  // namespace quendix
