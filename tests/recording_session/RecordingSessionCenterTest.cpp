#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "recording_session/RecordingSessionCenter.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Phase = RecordingSession::Phase;
using Source = RecordingSession::Source;
using Snapshot = RecordingSessionCenter::Snapshot;

class RecordingSessionCenterTest : public ::testing::Test {
 protected:
  RecordingSessionCenterTest() {
    defaults->set("countDownTimer", 3);
    subscription = center->live.subscribeToChanges([this](const Snapshot& snapshot) {
      assignments.push_back(snapshot);
      assignedOnMainThread = assignedOnMainThread && std::this_thread::get_id() == mainThread;
    });
  }
  ~RecordingSessionCenterTest() override {
    subscription.reset();
    loop.runPending();
  }

  VirtualClock clock;
  ScopedClock scopedClock{clock};
  MainLoop loop;
  std::thread::id mainThread = std::this_thread::get_id();
  test::LogCapture log;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::shared_ptr<RecordingSessionCenter> center = RecordingSessionCenter::create(*defaults);
  std::vector<Snapshot> assignments;
  bool assignedOnMainThread = true;
  Subscription subscription;
};

TEST_F(RecordingSessionCenterTest, RefusesANewRecordingWhileOneIsActive) {
  auto first = center->begin(Source::screen);
  ASSERT_TRUE(first);
  EXPECT_TRUE(log.contains("[SESSION] screen " + first->shortId() + ": began"));

  const std::vector<std::vector<Phase>> steps = {
      {}, {Phase::countdown}, {Phase::recording}, {Phase::paused}, {Phase::finishing}};
  for (const auto& step : steps) {
    for (Phase p : step) ASSERT_TRUE(first->transition(std::nullopt, p));
    const std::string phase(rawValue(first->phase()));
    SCOPED_TRACE(phase);
    log.clear();
    EXPECT_EQ(center->begin(Source::device), nullptr);
    EXPECT_EQ(log.messages(), std::vector<std::string>{
                                  "[SESSION] start ignored — a recording is already " + phase});
    EXPECT_EQ(center->current(), first) << "the running attempt is untouched";
  }

  ASSERT_TRUE(first->transition(std::nullopt, Phase::uploading));
  EXPECT_EQ(center->current(), nullptr) << "dropped at its first change past finishing";
  auto second = center->begin(Source::device);
  ASSERT_TRUE(second);
  EXPECT_EQ(center->current(), second);
}

TEST_F(RecordingSessionCenterTest, SnapshotsArriveOnTheMainQueueInOrderAndDeduplicated) {
  std::shared_ptr<RecordingSession> session;
  std::thread driver([&] {
    session = center->begin(Source::screen);
    session->setRecordingId("rec-42");
    session->setRecordingId("rec-42");  // the same snapshot again
    session->transition(std::nullopt, Phase::recording);
  });
  driver.join();
  EXPECT_TRUE(assignments.empty()) << "nothing is assigned off the main queue";

  loop.runPending();
  EXPECT_TRUE(assignedOnMainThread);
  ASSERT_EQ(assignments.size(), 3u) << "begin, recording id, recording (the repeat is dropped)";
  EXPECT_EQ(assignments[0].phase, Phase::preparing);
  EXPECT_EQ(assignments[0].source, Source::screen);
  EXPECT_EQ(assignments[0].recordingId, std::nullopt);
  EXPECT_EQ(assignments[1].recordingId, "rec-42");
  EXPECT_EQ(assignments[2].phase, Phase::recording);
  EXPECT_EQ(center->live.value(), assignments.back());

  session->transition(std::nullopt, Phase::finishing);
  session->transition(std::nullopt, Phase::kept);
  loop.runPending();
  EXPECT_EQ(center->live.value(), Snapshot{}) << "past finishing: the empty snapshot";
  EXPECT_EQ(center->current(), nullptr);
}

TEST_F(RecordingSessionCenterTest, ChangesOfAReplacedSessionAreNeverPublished) {
  auto old = center->begin(Source::screen);
  old->transition(std::nullopt, Phase::recording);
  old->transition(std::nullopt, Phase::finishing);
  old->transition(std::nullopt, Phase::uploading);
  auto fresh = center->begin(Source::screen);
  loop.runPending();
  const Snapshot before = center->live.value();
  assignments.clear();

  old->transition(std::nullopt, Phase::kept);
  old->setRecordingId("stale");
  loop.runPending();
  EXPECT_TRUE(assignments.empty());
  EXPECT_EQ(center->live.value(), before);
  EXPECT_EQ(center->current(), fresh);
}

TEST_F(RecordingSessionCenterTest, CountdownStartIsShownOnlyDuringTheCountdownAndKeptWithinIt) {
  auto session = center->begin(Source::screen);
  clock.advance(2s);
  const auto countdownStart = clock.wallNow();
  session->transition(std::nullopt, Phase::countdown);
  clock.advance(1s);
  session->setRecordingId("rec-1");
  loop.runPending();
  EXPECT_EQ(center->live.value().countdownStartedAt, countdownStart) << "the first sighting wins";
  EXPECT_EQ(center->live.value().countdownSeconds, 3);

  session->transition(std::nullopt, Phase::recording);
  loop.runPending();
  EXPECT_EQ(center->live.value().countdownStartedAt, std::nullopt);
}

TEST_F(RecordingSessionCenterTest, CountdownSecondsAreNeverNegative) {
  for (int stored : {5, 1, 0, -4}) {
    defaults->set("countDownTimer", stored);
    auto session = center->begin(Source::screen);
    ASSERT_TRUE(session);
    loop.runPending();
    EXPECT_EQ(center->live.value().countdownSeconds, std::max(stored, 0)) << stored;
    session->transition(std::nullopt, Phase::done);
    loop.runPending();
    EXPECT_EQ(center->live.value().countdownSeconds, 0) << "empty snapshot";
  }
}

TEST_F(RecordingSessionCenterTest, EventsAreDeliveredOnTheMainQueueAfterCurrentWork) {
  std::vector<std::string> order;
  bool onMain = true;
  Subscription events = center->events.connect([&](const RecordingEvent& event) {
    onMain = onMain && std::this_thread::get_id() == mainThread;
    order.push_back(event.kind == RecordingEvent::Kind::trackLost
                        ? "track " + std::string(rawValue(*event.track))
                        : "interrupted " + event.reason);
  });
  DispatchQueue::main().async([&] {
    center->emit(RecordingEvent::trackLost(RecordingEvent::Track::camera));
    order.push_back("main work");
  });
  std::thread background(
      [&] { center->emit(RecordingEvent::captureInterrupted("Display disconnected")); });
  background.join();
  loop.runPending();
  EXPECT_TRUE(onMain);
  // FIFO on the main queue: the background emit was queued before the one
  // made inside the running block.
  EXPECT_EQ(order, (std::vector<std::string>{"main work", "interrupted Display disconnected",
                                             "track camera"}));
  EXPECT_EQ(RecordingEvent::captureResumed(), RecordingEvent::captureResumed());
  EXPECT_NE(RecordingEvent::captureInterrupted("a"), RecordingEvent::captureResumeFailed("a"));
}

}  // namespace
}  // namespace quendix
