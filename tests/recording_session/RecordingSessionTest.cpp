#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/Clock.h"
#include "recording_session/RecordingSession.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Phase = RecordingSession::Phase;
using Operation = RecordingSession::Operation;
using PhaseSet = RecordingSession::PhaseSet;

// A path of allowed edges from `preparing` to each phase.
std::vector<Phase> pathTo(Phase phase) {
  switch (phase) {
    case Phase::preparing:
      return {};
    case Phase::countdown:
      return {Phase::countdown};
    case Phase::recording:
      return {Phase::recording};
    case Phase::paused:
      return {Phase::recording, Phase::paused};
    case Phase::finishing:
      return {Phase::recording, Phase::finishing};
    case Phase::uploading:
      return {Phase::recording, Phase::finishing, Phase::uploading};
    case Phase::kept:
      return {Phase::recording, Phase::finishing, Phase::kept};
    case Phase::done:
      return {Phase::done};
  }
  return {};
}

class RecordingSessionTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingSession> sessionIn(Phase phase) {
    auto session = std::make_shared<RecordingSession>(RecordingSession::Source::screen);
    for (Phase step : pathTo(phase)) EXPECT_TRUE(session->transition(std::nullopt, step));
    EXPECT_EQ(session->phase(), phase);
    return session;
  }
  std::string prefix(const RecordingSession& session) {
    return "[SESSION] screen " + session.shortId() + ": ";
  }

  VirtualClock clock;
  ScopedClock scopedClock{clock};
  test::LogCapture log;
};

TEST_F(RecordingSessionTest, PhaseTableAllowsExactlyItsEdgesAndLogsEveryRefusal) {
  const std::map<Phase, PhaseSet> expected = {
      {Phase::preparing, {Phase::countdown, Phase::recording, Phase::done}},
      {Phase::countdown, {Phase::recording, Phase::done}},
      {Phase::recording, {Phase::paused, Phase::finishing, Phase::done}},
      {Phase::paused, {Phase::recording, Phase::finishing, Phase::done}},
      {Phase::finishing, {Phase::uploading, Phase::kept, Phase::done}},
      {Phase::uploading, {Phase::kept, Phase::done}},
      {Phase::kept, {Phase::uploading, Phase::done}},
      {Phase::done, {}},
  };
  EXPECT_EQ(RecordingSession::allowedTransitions(), expected);

  for (Phase from : RecordingSession::allPhases()) {
    for (Phase to : RecordingSession::allPhases()) {
      SCOPED_TRACE(std::string(rawValue(from)) + " -> " + std::string(rawValue(to)));
      auto session = sessionIn(from);
      const bool allowed = expected.at(from).count(to) != 0;
      EXPECT_EQ(RecordingSession::canTransition(from, to), allowed);
      log.clear();
      EXPECT_EQ(session->transition(std::nullopt, to), allowed);
      EXPECT_EQ(session->phase(), allowed ? to : from);

      const std::string edge =
          prefix(*session) + std::string(rawValue(from)) + " → " + std::string(rawValue(to));
      if (allowed) {
        EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                      edge, "METRIC recording.state.transition=1.000 tags={to=" +
                                                std::string(rawValue(to)) + "}"}));
        EXPECT_NE(log.find(edge)->find("INFO"), std::string::npos);
      } else if (from == to) {
        EXPECT_TRUE(log.lines().empty()) << "a move to the current phase is refused silently";
      } else {
        EXPECT_EQ(log.messages(), std::vector<std::string>{edge + " refused"});
        EXPECT_NE(log.find(edge)->find("WARNING"), std::string::npos);
      }
    }
  }
}

TEST_F(RecordingSessionTest, FromSetMustContainTheCurrentPhase) {
  auto session = sessionIn(Phase::recording);
  EXPECT_FALSE(session->transition(PhaseSet{Phase::paused}, Phase::finishing));
  EXPECT_EQ(session->phase(), Phase::recording);
  EXPECT_TRUE(session->transition(PhaseSet{Phase::recording, Phase::paused}, Phase::finishing));
}

TEST_F(RecordingSessionTest, RunningRestartBlocksOtherDriversButNotItselfOrDone) {
  auto session = sessionIn(Phase::paused);
  ASSERT_TRUE(session->beginOperation(Operation::restart, {Phase::recording, Phase::paused}));
  EXPECT_TRUE(log.contains(prefix(*session) + "restart began"));

  log.clear();
  EXPECT_FALSE(session->transition(PhaseSet{Phase::recording, Phase::paused}, Phase::finishing));
  EXPECT_EQ(log.messages(), std::vector<std::string>{
                                prefix(*session) + "paused → finishing refused (restart running)"});
  // Even a same-phase move is reported when an operation blocked it.
  log.clear();
  EXPECT_FALSE(session->transition(std::nullopt, Phase::paused));
  EXPECT_TRUE(log.contains("paused → paused refused (restart running)"));

  log.clear();
  EXPECT_FALSE(session->beginOperation(
      Operation::delete_, {Phase::preparing, Phase::countdown, Phase::recording, Phase::paused}));
  EXPECT_EQ(log.messages(), std::vector<std::string>{prefix(*session) +
                                                     "delete refused (paused, restart running)"});

  EXPECT_TRUE(session->transition(PhaseSet{Phase::paused}, Phase::recording, Operation::restart));
  EXPECT_EQ(session->operation(), Operation::restart);

  EXPECT_TRUE(session->transition(std::nullopt, Phase::done)) << "done passes any operation";
  EXPECT_EQ(session->operation(), std::nullopt) << "done clears the operation";
}

TEST_F(RecordingSessionTest, OperationsClaimAndReleaseOnlyTheirOwn) {
  auto session = sessionIn(Phase::finishing);
  log.clear();
  EXPECT_FALSE(session->beginOperation(Operation::delete_, {Phase::recording, Phase::paused}));
  EXPECT_EQ(log.messages(),
            std::vector<std::string>{prefix(*session) + "delete refused (finishing)"});

  auto live = sessionIn(Phase::recording);
  int changes = 0;
  live->setOnChange([&](RecordingSession&) { ++changes; });
  ASSERT_TRUE(live->beginOperation(Operation::delete_, {Phase::recording}));
  live->endOperation(Operation::restart);
  EXPECT_EQ(live->operation(), Operation::delete_) << "ending another operation does nothing";
  EXPECT_EQ(changes, 1);
  live->endOperation(Operation::delete_);
  EXPECT_EQ(live->operation(), std::nullopt);
  EXPECT_EQ(changes, 2);
}

TEST_F(RecordingSessionTest, PausedTimeIsAccountedAndElapsedFreezesDuringThePause) {
  auto session = sessionIn(Phase::recording);
  const auto start = clock.wallNow();
  session->restartClock(start);
  clock.advance(10s);
  ASSERT_TRUE(session->transition(PhaseSet{Phase::recording}, Phase::paused));
  clock.advance(15s);
  EXPECT_DOUBLE_EQ(session->clock().elapsed(clock.wallNow()), 10.0) << "frozen while paused";
  ASSERT_TRUE(session->transition(PhaseSet{Phase::paused}, Phase::recording));
  EXPECT_DOUBLE_EQ(session->clock().pausedTotal, 15.0);
  EXPECT_EQ(session->clock().pausedSince, std::nullopt);
  clock.advance(5s);
  EXPECT_DOUBLE_EQ(session->clock().elapsed(clock.wallNow()), 15.0);
  EXPECT_DOUBLE_EQ(RecordingSession::Clock{}.elapsed(clock.wallNow()), 0.0) << "no take yet";
}

TEST_F(RecordingSessionTest, RestartingTheClockWhilePausedStaysAtZeroUntilResume) {
  auto session = sessionIn(Phase::paused);
  clock.advance(30s);
  session->restartClock(clock.wallNow());
  clock.advance(20s);
  EXPECT_DOUBLE_EQ(session->clock().elapsed(clock.wallNow()), 0.0);
  ASSERT_TRUE(session->transition(PhaseSet{Phase::paused}, Phase::recording));
  clock.advance(4s);
  EXPECT_DOUBLE_EQ(session->clock().elapsed(clock.wallNow()), 4.0);
}

TEST_F(RecordingSessionTest, InterruptionPausesAndLastsOnlyWhilePaused) {
  auto session = sessionIn(Phase::recording);
  EXPECT_TRUE(session->interrupt("The display was disconnected."));
  EXPECT_EQ(session->phase(), Phase::paused);
  EXPECT_EQ(session->interruption(), "The display was disconnected.");
  EXPECT_TRUE(session->interrupt("Another reason")) << "already paused: only the reason changes";
  EXPECT_EQ(session->interruption(), "Another reason");
  ASSERT_TRUE(session->transition(PhaseSet{Phase::paused}, Phase::recording));
  EXPECT_EQ(session->interruption(), std::nullopt);

  auto preparing = sessionIn(Phase::preparing);
  EXPECT_FALSE(preparing->interrupt("too early"));
  EXPECT_EQ(preparing->interruption(), std::nullopt);
  EXPECT_EQ(preparing->phase(), Phase::preparing);
}

// A resume that lands between the pause and the storing of the reason (here
// from the pause's change handler, as another thread could) leaves no reason
// on a session that records again.
TEST_F(RecordingSessionTest, AResumeDuringAnInterruptionLeavesNoReasonBehind) {
  auto session = sessionIn(Phase::recording);
  bool resumed = false;
  session->setOnChange([&](RecordingSession& changed) {
    if (!resumed && changed.phase() == Phase::paused) {
      resumed = changed.transition(PhaseSet{Phase::paused}, Phase::recording);
    }
  });
  EXPECT_FALSE(session->interrupt("The display was disconnected."));
  ASSERT_TRUE(resumed);
  EXPECT_EQ(session->phase(), Phase::recording);
  EXPECT_EQ(session->interruption(), std::nullopt);
}

TEST_F(RecordingSessionTest, ChangeHandlerRunsOutsideTheLockOncePerSuccessfulChange) {
  auto session = sessionIn(Phase::preparing);
  std::vector<RecordingSession::State> seen;
  // Reading the session from the handler would deadlock if it ran under the lock.
  session->setOnChange([&](RecordingSession& s) { seen.push_back(s.state()); });
  session->setRecordingId("rec-1");
  session->transition(std::nullopt, Phase::countdown);
  session->transition(std::nullopt, Phase::finishing);  // refused: no call
  session->restartClock(clock.wallNow());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].recordingId, "rec-1");
  EXPECT_EQ(seen[1].phase, Phase::countdown);
  EXPECT_EQ(seen[2].clock.takeStart, clock.wallNow());
}

TEST_F(RecordingSessionTest, RawValuesAndShortIdFollowTheirTextForms) {
  std::vector<std::string> names;
  for (Phase p : RecordingSession::allPhases()) names.emplace_back(rawValue(p));
  EXPECT_EQ(names, (std::vector<std::string>{"preparing", "countdown", "recording", "paused",
                                             "finishing", "uploading", "kept", "done"}));
  EXPECT_EQ(rawValue(Operation::delete_), "delete");
  EXPECT_EQ(rawValue(RecordingSession::Source::device), "device");

  RecordingSession session(RecordingSession::Source::screen);
  const std::string id = session.id().uuidString();
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4') << "version 4";
  EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos) << "upper case";
  EXPECT_EQ(session.shortId(), id.substr(0, 8));
  EXPECT_NE(RecordingSession(RecordingSession::Source::screen).id(), session.id());
}

}  // namespace
}  // namespace quendix
