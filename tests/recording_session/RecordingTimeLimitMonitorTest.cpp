#include <gtest/gtest.h>

#include <vector>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingTimeLimitMonitor.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Phase = RecordingSession::Phase;
using PhaseSet = RecordingSession::PhaseSet;

// Records what the monitor asks of the bar, the cards, the announcer and
// the manager, as one ordered list.
class RecordingEnvironment final : public RecordingTimeLimitMonitor::Environment {
 public:
  std::optional<double> screenRecorderDuration() override { return screenSeconds; }
  std::optional<double> deviceRecorderDuration() override { return deviceSeconds; }
  bool isBarOperationInProgress() override { return barBusy; }
  void showRecordingBar() override { actions.push_back("show bar"); }
  void setBarNotice(std::optional<std::string> title, std::string) override {
    notice = title;
    actions.push_back(title ? "notice " + *title : "clear notice");
  }
  void markStoppedAtTimeLimit() override { actions.push_back("stopped at limit"); }
  void announceForScreenReader(const std::string& text, bool highPriority) override {
    actions.push_back("announce " + text + (highPriority ? " (high)" : " (normal)"));
  }
  void completeRecording() override { actions.push_back("complete"); }

  std::optional<double> screenSeconds;
  std::optional<double> deviceSeconds;
  bool barBusy = false;
  std::optional<std::string> notice;
  std::vector<std::string> actions;
};

const std::string kWarning = "notice 5 minutes left. Recording stops and uploads at 60:00.";

class RecordingTimeLimitMonitorTest : public ::testing::Test {
 protected:
  RecordingTimeLimitMonitorTest() {
    session = center->begin(RecordingSession::Source::screen);
    session->transition(std::nullopt, Phase::recording);
    session->restartClock(clock.wallNow());
    monitor.start();
    loop.runPending();
  }
  ~RecordingTimeLimitMonitorTest() override { loop.runPending(); }

  // Moves virtual time on and lets the main queue run the ticks.
  void advance(Clock::Duration step) {
    clock.advance(step);
    loop.runPending();
  }
  // Recorded seconds of the take so far (the session clock).
  double recorded() { return session->clock().elapsed(clock.wallNow()); }

  VirtualClock clock;
  ScopedClock scopedClock{clock};
  MainLoop loop;
  test::LogCapture log;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::shared_ptr<RecordingSessionCenter> center = RecordingSessionCenter::create(*defaults);
  std::shared_ptr<RecordingEnvironment> environment = std::make_shared<RecordingEnvironment>();
  RecordingTimeLimitMonitor monitor{center, environment};
  std::shared_ptr<RecordingSession> session;
};

TEST_F(RecordingTimeLimitMonitorTest, WarnsAt3300AndStopsAt3595OfRecordedTime) {
  advance(3299s);
  EXPECT_TRUE(environment->actions.empty()) << "3299 s: nothing yet";
  advance(1s);
  EXPECT_EQ(environment->actions, (std::vector<std::string>{kWarning, "show bar"}));
  EXPECT_TRUE(log.contains("RecordingTimeLimitMonitor: 55-minute warning shown"));

  advance(294s);
  EXPECT_EQ(environment->actions.size(), 2u) << "the warning is not repeated; 3594 s: no stop";
  EXPECT_TRUE(monitor.isRunning());
  advance(1s);
  EXPECT_EQ(environment->actions,
            (std::vector<std::string>{kWarning, "show bar", "clear notice", "stopped at limit",
                                      "announce Recording stopped (normal)", "complete"}));
  EXPECT_TRUE(
      log.contains("RecordingTimeLimitMonitor: 60-minute limit reached — completing recording"));
  EXPECT_FALSE(monitor.isRunning());

  advance(60s);
  EXPECT_EQ(environment->actions.size(), 6u) << "the stop happens once";
}

TEST_F(RecordingTimeLimitMonitorTest, FractionsAreRoundedDownAndAJumpWarnsBeforeStopping) {
  environment->screenSeconds = 3299.9;
  advance(1s);
  EXPECT_TRUE(environment->actions.empty());

  environment->screenSeconds = 3600.2;  // from below the warning to past the stop in one tick
  advance(1s);
  EXPECT_EQ(
      environment->actions,
      (std::vector<std::string>{kWarning, "clear notice", "stopped at limit",
                                "announce Recording stopped (normal)", "complete", "show bar"}))
      << "warning first; the bar is shown by a block of its own";
}

TEST_F(RecordingTimeLimitMonitorTest, RecordedTimePrefersScreenThenDeviceThenSessionClock) {
  advance(10s);
  EXPECT_DOUBLE_EQ(monitor.recordedSeconds(), 10.0);
  environment->deviceSeconds = 20.0;
  EXPECT_DOUBLE_EQ(monitor.recordedSeconds(), 20.0);
  environment->screenSeconds = 30.0;
  EXPECT_DOUBLE_EQ(monitor.recordedSeconds(), 30.0);
  environment->screenSeconds.reset();
  environment->deviceSeconds.reset();
  session->transition(std::nullopt, Phase::done);
  EXPECT_DOUBLE_EQ(monitor.recordedSeconds(), 0.0) << "no live session";
}

TEST_F(RecordingTimeLimitMonitorTest, NothingHappensWhileTheBarShowsAnOperation) {
  environment->barBusy = true;
  advance(3700s);
  EXPECT_TRUE(environment->actions.empty());
  EXPECT_TRUE(monitor.isRunning());
  environment->barBusy = false;
  advance(1s);
  EXPECT_EQ(environment->actions.back(), "show bar");
  EXPECT_EQ(environment->actions.front(), kWarning);
  EXPECT_FALSE(monitor.isRunning()) << "stopped in the same tick";
}

TEST_F(RecordingTimeLimitMonitorTest, APausedRecordingDoesNotStopUntilItReachesTheLimit) {
  advance(3400s);
  ASSERT_EQ(environment->notice, kWarning.substr(7));
  ASSERT_TRUE(session->transition(PhaseSet{Phase::recording}, Phase::paused));
  advance(600s);
  EXPECT_EQ(environment->notice, kWarning.substr(7)) << "the notice stays while paused";
  EXPECT_TRUE(monitor.isRunning()) << "paused counts as recording";
  EXPECT_EQ(environment->actions.size(), 2u);

  ASSERT_TRUE(session->transition(PhaseSet{Phase::paused}, Phase::recording));
  advance(194s);
  EXPECT_DOUBLE_EQ(recorded(), 3594.0);
  EXPECT_EQ(environment->actions.size(), 2u);
  advance(1s);
  EXPECT_EQ(environment->actions.back(), "complete");
}

TEST_F(RecordingTimeLimitMonitorTest, ARestartGivesTheNewTakeItsOwnWarningAndStop) {
  advance(58min);
  ASSERT_EQ(environment->notice, kWarning.substr(7));
  session->restartClock(clock.wallNow());
  monitor.resetForNewTake();
  loop.runPending();
  EXPECT_EQ(environment->notice, std::nullopt) << "the notice goes with the old take";
  EXPECT_TRUE(monitor.isRunning()) << "the timer keeps running";

  environment->actions.clear();
  advance(3299s);
  EXPECT_TRUE(environment->actions.empty());
  advance(1s);
  EXPECT_EQ(environment->actions, (std::vector<std::string>{kWarning, "show bar"}));
  advance(295s);
  EXPECT_EQ(environment->actions.back(), "complete");
}

TEST_F(RecordingTimeLimitMonitorTest, TheTimerEndsOnceTheRecordingIsNoLongerLive) {
  advance(5s);
  session->transition(std::nullopt, Phase::finishing);
  advance(1s);
  EXPECT_FALSE(monitor.isRunning());
  EXPECT_EQ(clock.pendingTimers(), 0u);

  // A new recording's start replaces whatever was left.
  auto next = center->begin(RecordingSession::Source::device);
  ASSERT_FALSE(next) << "finishing is still active";
  session->transition(std::nullopt, Phase::kept);
  next = center->begin(RecordingSession::Source::device);
  next->transition(std::nullopt, Phase::recording);
  next->restartClock(clock.wallNow());
  monitor.start();
  monitor.start();
  loop.runPending();
  EXPECT_EQ(clock.pendingTimers(), 1u) << "one timer, not two";
  advance(3300s);
  EXPECT_EQ(environment->actions, (std::vector<std::string>{kWarning, "show bar"}));
}

}  // namespace
}  // namespace quendix
