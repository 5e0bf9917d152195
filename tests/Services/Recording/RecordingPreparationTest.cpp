#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

#include "Services/Recording/RecordingPreparation.h"
#include "foundation/Clock.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "recording_session/RecordingState.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

class RecordingPreparationTest : public ::testing::Test {
 protected:
  RecordingPreparationTest() : scoped_(clock) {}

  // Runs the countdown as the start sequence does, as the state's task.
  Task<> startCountdown() {
    auto task = Task<>::detached([this](std::stop_token stop) { preparation.countdownDelay(stop); });
    state.countdownTask = task;
    return task;
  }
  VirtualClock clock;
  test::LogCapture log;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  RecordingState state{*defaults};
  RecordingPreparation preparation{state};

 private:
  ScopedClock scoped_;
};

TEST_F(RecordingPreparationTest, TheWaitFollowsTheStoredLength) {
  struct Case {
    std::int64_t seconds;
    Clock::Duration wait;
  };
  const Case cases[] = {{3, 3s}, {10, 10s}, {0, 300ms}, {-2, 300ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    defaults->set(RecordingPreparation::kCountdownSecondsKey, c.seconds);
    auto task = startCountdown();
    ASSERT_TRUE(clock.waitForPendingTimers(1));
    clock.advance(c.wait - 1ms);
    EXPECT_FALSE(task.isFinished());
    clock.advance(1ms);
    task.value();
    EXPECT_EQ(log.count("Countdown was cancelled."), 0u);
  }
}

TEST_F(RecordingPreparationTest, AHugeLengthDoesNotOverflowTheWait) {
  defaults->set(RecordingPreparation::kCountdownSecondsKey,
                std::numeric_limits<std::int64_t>::max());
  auto task = startCountdown();
  ASSERT_TRUE(clock.waitForPendingTimers(1));
  clock.advance(std::chrono::hours(24 * 365));
  EXPECT_FALSE(task.isFinished()) << "a wrapped count would have ended at once";
  preparation.cancelRecordingOnCountdown();
  task.value();
}

TEST_F(RecordingPreparationTest, StartNowAndCancelEndTheWaitAtOnce) {
  struct Case {
    const char* name;
    void (RecordingPreparation::*press)();
    const char* line;
  };
  const Case cases[] = {
      {"start now", &RecordingPreparation::skipCountdown,
       "Countdown skipped, proceeding to start recording."},
      {"cancel", &RecordingPreparation::cancelRecordingOnCountdown,
       "Recording cancelled on countdown."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    state.isCountdownSkipped = false;
    state.isCountdownCancelled = false;
    defaults->set(RecordingPreparation::kCountdownSecondsKey, std::int64_t{3});
    auto task = startCountdown();
    ASSERT_TRUE(clock.waitForPendingTimers(1));
    clock.advance(1s);
    (preparation.*c.press)();
    task.value();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(log.count(c.line), 1u);
    EXPECT_EQ(log.count("Countdown was cancelled."), 1u);
  }
  EXPECT_TRUE(state.isCountdownCancelled);
}

TEST_F(RecordingPreparationTest, StartNowBeforeTheWaitSkipsIt) {
  state.countdownTask.reset();
  preparation.skipCountdown();
  auto task = startCountdown();
  task.value();
  EXPECT_EQ(log.count("Countdown skipped."), 1u);
  EXPECT_EQ(log.count("Countdown was cancelled."), 0u);
}

TEST_F(RecordingPreparationTest, CancelWithoutACountdownOnlySetsTheFlag) {
  auto ended = Task<>::detached([](std::stop_token) {});
  ended.value();
  state.countdownTask = ended;
  preparation.cancelRecordingOnCountdown();
  EXPECT_TRUE(state.isCountdownCancelled);
}

}  // namespace
}  // namespace quendix
