#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "TrackerFixture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using test::appContext;

class EventTrackerTest : public test::TrackerFixture {
 protected:
  void SetUp() override {
    tracker->setFrontmostApp({"Editor", "org.example.editor"});
    startCollecting();
  }

  std::vector<std::int64_t> times() {
    std::vector<std::int64_t> out;
    for (const auto& r : records()) out.push_back(r.t);
    return out;
  }
};

// ---- Appending and order ------------------------------------------------------

TEST_F(EventTrackerTest, TimesStrictlyIncreaseWhateverTheHandlersStamp) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> given;
    std::vector<std::int64_t> expected;
  };
  const Case cases[] = {
      {"events before the video start get 1, then 2", {0, 0}, {1, 2}},
      {"a tie with the last record moves past it", {100, 100, 100}, {100, 101, 102}},
      {"an earlier time goes right after the last", {200, 150, 201}, {200, 201, 202}},
      {"increasing times are kept", {10, 20, 30}, {10, 20, 30}},
  };
  for (const auto& c : cases) {
    startCollecting();
    for (std::int64_t t : c.given) tracker->enqueueEvent(1, 1, t, EventType::leftClick);
    EXPECT_EQ(times(), c.expected) << c.name;
  }
}

TEST_F(EventTrackerTest, RecordsCarryTheirWordAndTheFrontmostApplication) {
  tracker->enqueueEvent(5, 6, 10, EventType::none);
  tracker->enqueueEvent(5, 6, 20, EventType::rightClick);
  tracker->enqueueEvent(5, 6, 30, EventType::textInput, appContext("Terminal"));
  EventContext scroll;
  scroll.scrollOrientation = "up";
  scroll.scrollDistance = 3;
  tracker->enqueueEvent(5, 6, 40, EventType::scroll, scroll);
  ASSERT_EQ(tracker->eventCount(), 4u);  // the name is taken when the append runs
  tracker->setFrontmostApp({"", std::nullopt});
  tracker->enqueueEvent(5, 6, 50, EventType::dragStart);

  const auto all = records();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[4].c->appName, "");  // unknown application: empty, and not written
  EXPECT_EQ(events::encodeEvents(all),
            R"([{"m":true,"t":10,"x":5,"y":6},)"
            R"({"c":{"app_name":"Editor"},"e":"right_click","t":20,"x":5,"y":6},)"
            R"({"c":{"app_name":"Terminal"},"e":"text_input","t":30,"x":5,"y":6},)"
            R"({"c":{"app_name":"Editor","scroll_distance":3,"scroll_orientation":"up"},)"
            R"("e":"scroll","t":40,"x":5,"y":6},)"
            R"({"c":{},"e":"drag_start","t":50,"x":5,"y":6}])");
}

TEST_F(EventTrackerTest, RecordsOutsideACollectingSessionAreDroppedSilently) {
  tracker->stopListening();
  tracker->enqueueEvent(1, 1, 10, EventType::leftClick);
  EXPECT_TRUE(records().empty());

  startCollecting();
  tracker->enqueueEvent(1, 1, 20, EventType::leftClick);
  EXPECT_EQ(records().size(), 1u);

  auto fresh = EventTracker::create();  // never started
  fresh->enqueueEvent(1, 1, 10, EventType::leftClick);
  EXPECT_TRUE(fresh->getEventsDataAsync().value().empty());
}

// ---- Pause markers ----------------------------------------------------------------

TEST_F(EventTrackerTest, GapsOf250MillisecondsAndMoreGetPauseMarkers) {
  tracker->enqueueEvent(1, 1, 1000, EventType::leftClick);
  tracker->enqueueEvent(2, 2, 1249, EventType::leftClick);  // 249: no markers
  EXPECT_EQ(times(), (std::vector<std::int64_t>{1000, 1249}));

  tracker->enqueueEvent(3, 3, 1499, EventType::leftClick);  // exactly 250
  EXPECT_EQ(times(), (std::vector<std::int64_t>{1000, 1249, 1265, 1483, 1484, 1499}));
}

TEST_F(EventTrackerTest, PauseAfterAClickAddsStartEndAndRestingPosition) {
  tracker->enqueueEvent(40, 50, 1000, EventType::leftClick);
  tracker->enqueueEvent(60, 70, 1400, EventType::none);
  EXPECT_EQ(recordsJson(),
            R"([{"c":{"app_name":"Editor"},"e":"left_click","t":1000,"x":40,"y":50},)"
            R"({"e":"pause_start","t":1016,"x":40,"y":50},)"
            R"({"e":"pause_end","t":1384,"x":40,"y":50},)"
            R"({"t":1385,"x":40,"y":50},)"
            R"({"m":true,"t":1400,"x":60,"y":70}])");
}

TEST_F(EventTrackerTest, PauseAfterACursorPositionTurnsThatPositionIntoTheStart) {
  tracker->enqueueEvent(40, 50, 1000, EventType::none, appContext("Kept"));
  tracker->enqueueEvent(60, 70, 1400, EventType::leftClick);
  EXPECT_EQ(recordsJson(),
            R"([{"c":{"app_name":"Kept"},"e":"pause_start","t":1000,"x":40,"y":50},)"
            R"({"e":"pause_end","t":1384,"x":40,"y":50},)"
            R"({"t":1385,"x":40,"y":50},)"
            R"({"c":{"app_name":"Editor"},"e":"left_click","t":1400,"x":60,"y":70}])");
}

// ---- The cap ----------------------------------------------------------------------

TEST_F(EventTrackerTest, CapDropsCursorPositionsOnlyAndWarnsOnce) {
  const std::int64_t cap = EventTracker::maxBufferedEvents;
  for (std::int64_t i = 1; i <= cap; ++i) tracker->enqueueEvent(i % 7, 0, i, EventType::none);
  ASSERT_EQ(tracker->eventCount(), EventTracker::maxBufferedEvents);

  tracker->enqueueEvent(1, 1, cap + 1, EventType::none);
  tracker->enqueueEvent(1, 1, cap + 2, EventType::none);
  tracker->enqueueEvent(9, 9, cap + 3, EventType::leftClick);
  // A long gap before a dropped position still leaves its markers.
  tracker->enqueueEvent(1, 1, cap + 1000, EventType::none);
  const auto all = records();
  ASSERT_EQ(all.size(), EventTracker::maxBufferedEvents + 4);
  EXPECT_EQ(all[cap].e, "left_click");
  EXPECT_EQ(all[cap + 1].e, "pause_start");
  EXPECT_EQ(all[cap + 2].e, "pause_end");
  EXPECT_FALSE(all[cap + 3].e);
  EXPECT_EQ(log.count("EventTracker: 400000 events buffered — dropping further cursor movement"),
            1u);
}

TEST_F(EventTrackerTest, CapWarningComesAgainAfterAClearing) {
  auto small = EventTracker::create(3);
  for (int round = 1; round <= 2; ++round) {
    small->startListening(kRecordable, kDisplay, videoStart);
    for (std::int64_t t = 1; t <= 6; ++t) small->enqueueEvent(1, 1, t, EventType::none);
    EXPECT_EQ(small->eventCount(), 3u);
    EXPECT_EQ(log.count("EventTracker: 3 events buffered — dropping further cursor movement"),
              static_cast<std::size_t>(round));
  }
}

// ---- User pause and the clock -------------------------------------------------------

TEST_F(EventTrackerTest, UserPauseMarksTheLastPositionAndStopsTheClock) {
  advance(1000ms);
  tracker->enqueueEvent(12, 34, tracker->currentTimestampMs(), EventType::leftClick);
  advance(500ms);
  tracker->pause();
  EXPECT_TRUE(tracker->isPaused());
  advance(1010ms);
  EXPECT_EQ(tracker->currentTimestampMs(), 1500);  // stands at the pause's start

  tracker->resume();
  EXPECT_FALSE(tracker->isPaused());
  EXPECT_DOUBLE_EQ(tracker->timeline().pausedTotal, 61.0 / 60.0);
  EXPECT_TRUE(log.find("Event tracking resumed, total pause time: 1.0166666666666666s"));
  advance(490ms);
  // 3 s since the start, minus 61 frames of pause.
  EXPECT_EQ(tracker->currentTimestampMs(), 1983);

  EXPECT_EQ(recordsJson(),
            R"([{"c":{"app_name":"Editor"},"e":"left_click","t":1000,"x":12,"y":34},)"
            R"({"e":"pause_play","t":1500,"x":12,"y":34}])");
  EXPECT_TRUE(log.find("Added pause_play event at coordinates (12, 34) with timestamp 1500"));
}

TEST_F(EventTrackerTest, PausePlayIsStampedAtThePauseEvenWhenItsAppendRunsLate) {
  // A backlog of appends keeps the marker's block waiting while the user
  // resumes and the clock runs on.
  for (std::int64_t t = 1; t <= 20000; ++t) tracker->enqueueEvent(1, 1, t, EventType::none);
  advance(30s);
  tracker->pause();
  tracker->resume(0.0);
  advance(5s);
  const auto all = records();
  ASSERT_EQ(all.back().e, "pause_play");
  EXPECT_EQ(all.back().t, 30000);
}

TEST_F(EventTrackerTest, PauseWithoutRecordsWritesNoMarkerButStillStopsTheClock) {
  advance(2000ms);
  tracker->pause();
  advance(5000ms);
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(log.count("Cannot add pause_play event: no previous events found"), 1u);
  EXPECT_EQ(tracker->currentTimestampMs(), 2000);

  // A second pause keeps the first one's start.
  tracker->pause();
  ASSERT_TRUE(tracker->timeline().pausedSince);
  EXPECT_DOUBLE_EQ(*tracker->timeline().pausedSince, videoStart + 2.0);
}

TEST_F(EventTrackerTest, ResumeWithTheFramesTheWriterCutOut) {
  tracker->pause();
  advance(3000ms);
  tracker->resume(2.5);  // the writer knows better than the wall clock
  EXPECT_DOUBLE_EQ(tracker->timeline().pausedTotal, 2.5);
  EXPECT_EQ(tracker->currentTimestampMs(), 500);
}

TEST_F(EventTrackerTest, TimesFromOutsideAreMovedOntoTheHostClock) {
  const double wallNow = std::chrono::duration<double>(clock.wallNow().time_since_epoch()).count();
  EXPECT_DOUBLE_EQ(EventTracker::uptimeSeconds(wallNow - 2.0), clock.hostTimeSeconds() - 2.0);
  EXPECT_DOUBLE_EQ(EventTracker::uptimeSeconds(1234.5), 1234.5);

  // A video start given on the wall clock lands on the same time line.
  tracker->startListening(kRecordable, kDisplay, wallNow - 1.0);
  EXPECT_EQ(tracker->currentTimestampMs(), 1000);
  EXPECT_EQ(tracker->timestampMs(wallNow - 0.25), 750);
  EXPECT_EQ(tracker->timestampMs(clock.hostTimeSeconds() - 0.5), 500);
}

// ---- Aligning to the first frame ---------------------------------------------------

TEST_F(EventTrackerTest, AlignmentWithinTenMillisecondsLeavesRecordsAlone) {
  struct Case {
    const char* name;
    double shiftSeconds;
    std::vector<std::int64_t> expected;
    const char* logLine;
  };
  const Case cases[] = {
      {"10 ms: tolerated", 0.010, {5, 100, 200}, "Time difference (10ms) is small"},
      {"-10 ms: tolerated", -0.010, {5, 100, 200}, "Time difference (-10ms) is small"},
      {"11 ms later: times shrink, low ones stop at 0",
       0.011,
       {0, 89, 189},
       "Successfully adjusted 3 events by 11ms"},
      {"40 ms earlier: times grow",
       -0.040,
       {45, 140, 240},
       "Successfully adjusted 3 events by -40ms"},
  };
  for (const auto& c : cases) {
    startCollecting();
    for (std::int64_t t : {5, 100, 200}) tracker->enqueueEvent(1, 1, t, EventType::leftClick);
    tracker->updateVideoStartTimestamp(videoStart + c.shiftSeconds);
    EXPECT_EQ(times(), c.expected) << c.name;
    EXPECT_TRUE(log.find(c.logLine)) << c.name;
    EXPECT_DOUBLE_EQ(*tracker->timeline().videoStart, videoStart + c.shiftSeconds) << c.name;
  }
}

TEST_F(EventTrackerTest, AlignmentMovesTheOrderingBaselineWithTheRecords) {
  tracker->enqueueEvent(1, 1, 500, EventType::leftClick);
  tracker->updateVideoStartTimestamp(videoStart + 0.2);    // 200 ms later
  tracker->enqueueEvent(1, 1, 250, EventType::leftClick);  // the new time line
  EXPECT_EQ(times(), (std::vector<std::int64_t>{300, 301}));
}

TEST_F(EventTrackerTest, AlignmentAfterTheSessionEnded) {
  tracker->enqueueEvent(1, 1, 500, EventType::leftClick);
  ASSERT_EQ(tracker->eventCount(), 1u);  // appended before the stop
  tracker->stopListening();
  tracker->updateVideoStartTimestamp(videoStart + 1.0);
  EXPECT_EQ(times(), (std::vector<std::int64_t>{500}));
  EXPECT_DOUBLE_EQ(*tracker->timeline().videoStart, videoStart);
  EXPECT_TRUE(
      log.find("TIMESTAMP_SYNC: Ignoring sync after session ended (1 events retained "
               "until reset)"));
}

TEST_F(EventTrackerTest, AlignmentWithoutAVideoStart) {
  // Collecting: the records keep their times and the start is set.
  tracker->startListening(kRecordable, kDisplay, std::nullopt);
  tracker->enqueueEvent(1, 1, 0, EventType::leftClick);
  tracker->updateVideoStartTimestamp(videoStart);
  EXPECT_EQ(times(), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(tracker->timeline().videoStart, videoStart);
  EXPECT_TRUE(log.find("1 events exist but session video start was never set"));

  // Not collecting: stale records are cleared and the start is set.
  tracker->startListening(kRecordable, kDisplay, std::nullopt);
  tracker->enqueueEvent(1, 1, 0, EventType::leftClick);
  ASSERT_EQ(tracker->eventCount(), 1u);
  tracker->stopListening();
  tracker->updateVideoStartTimestamp(videoStart + 3.0);
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(tracker->timeline().videoStart, videoStart + 3.0);
  EXPECT_TRUE(
      log.find("Cleared 1 stale/pending events (TIMESTAMP_SYNC before session collect "
               "(pendingWas=1))"));
}

// ---- Clearing, reading, observers --------------------------------------------------

TEST_F(EventTrackerTest, ClearingResetsTheSessionButKeepsGeometryAndApplication) {
  std::vector<int> resetOrder;
  tracker->setSessionResetHandlers(
      {[&] { resetOrder.push_back(1); }, [&] { resetOrder.push_back(2); }});
  tracker->enqueueEvent(1, 1, 10, EventType::leftClick);
  tracker->enqueueEvent(1, 1, 20, EventType::leftClick);
  tracker->setDragging(true);
  tracker->pause();

  tracker->clearSessionState("because");
  EXPECT_TRUE(records().empty());
  EXPECT_FALSE(tracker->isPaused());
  EXPECT_FALSE(tracker->isDragging());
  EXPECT_FALSE(tracker->isCollectingForCurrentSession());
  EXPECT_EQ(tracker->timeline(), EventTimeline{});
  EXPECT_EQ(tracker->geometry().recordableSourceRect, kRecordable);
  EXPECT_EQ(tracker->frontmostApp().name, "Editor");
  EXPECT_EQ(resetOrder, (std::vector<int>{1, 2}));
  EXPECT_TRUE(log.find("EventTracker: Cleared 3 stale/pending events (because)"));

  tracker->clearSessionState("again");
  EXPECT_TRUE(log.find("EventTracker: Session state cleared (again) — no pending events"));

  // The ordering restarts: the next session's first record may be early.
  startCollecting();
  tracker->enqueueEvent(1, 1, 0, EventType::leftClick);
  EXPECT_EQ(times(), (std::vector<std::int64_t>{1}));
}

TEST_F(EventTrackerTest, ReadingIncludesTheLastAppendAndKeepsTheBuffer) {
  for (std::int64_t t = 1; t <= 100; ++t) tracker->enqueueEvent(1, 1, t, EventType::leftClick);
  auto first = tracker->getEventsDataAsync().value();
  ASSERT_EQ(first.size(), 100u);
  EXPECT_EQ(first.back().t, 100);
  EXPECT_EQ(records(), first);
  EXPECT_TRUE(log.find("Async captured 100 mouse trail positions"));
}

class RecordingObserver : public EventTrackerObserver {
 public:
  void eventTracker(EventTracker&, const TrackedEventData& record) override {
    add(record.e.value_or(record.m ? "cursor" : "rest"));
  }
  void eventTrackerDidClearSession(EventTracker&) override { add("clear"); }

  // Waits until `count` calls have arrived; the real-time limit is only a
  // safety net against a hang.
  std::vector<std::string> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return words_.size() >= count; });
    return words_;
  }

 private:
  void add(std::string word) {
    std::lock_guard lock(mutex_);
    words_.push_back(std::move(word));
    arrived_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> words_;
};

TEST_F(EventTrackerTest, ObserversHearRecordsAndClearsUntilTheyGoAway) {
  auto observer = std::make_shared<RecordingObserver>();
  auto gone = std::make_shared<RecordingObserver>();
  tracker->addObserver(observer);
  tracker->addObserver(observer);
  tracker->addObserver(gone);
  gone.reset();

  tracker->enqueueEvent(1, 1, 10, EventType::none);
  tracker->enqueueEvent(1, 1, 400, EventType::leftClick);
  tracker->clearSessionState("test");
  tracker->removeObserver(observer.get());
  tracker->enqueueEvent(1, 1, 10, EventType::leftClick);

  // The cursor record is reported as it arrives, and again as the pause
  // start it becomes.
  const std::vector<std::string> expected = {"cursor", "pause_start", "pause_end",
                                             "rest",   "left_click",  "clear"};
  EXPECT_EQ(observer->waitFor(expected.size()), expected);
}

// ---- Threads ---------------------------------------------------------------------------

// Producers on several threads, with pauses, reads, distance tests and
// clock reads in between: every producer's records come out in its own
// order. Also the ThreadSanitizer's workout for the queue, the lock and the
// flags.
TEST_F(EventTrackerTest, ConcurrentProducersKeepTheirOrder) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 500;
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        tracker->enqueueEvent(p, i, tracker->currentTimestampMs(), EventType::leftClick);
        if (i % 50 == 0) tracker->isBeyondMinimumDistance(p, i);
      }
    });
  }
  std::thread other([&] {
    while (!done.load()) {
      tracker->pause();
      clock.advance(3ms);
      tracker->resume();
      tracker->getEventsDataAsync().value();
      tracker->setFrontmostApp({"App", std::nullopt});
      (void)tracker->isInsideRecordableArea({150, 900});
    }
  });
  for (auto& t : threads) t.join();
  done.store(true);
  other.join();

  std::vector<int> next(kProducers, 0);
  for (const auto& r : records()) {
    if (r.e != "left_click") continue;
    ASSERT_EQ(r.y, next[r.x]) << "producer " << r.x;
    ++next[r.x];
  }
  EXPECT_EQ(next, std::vector<int>(kProducers, kPerProducer));
}

}  // namespace
}  // namespace quendix
