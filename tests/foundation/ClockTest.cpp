#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/DispatchTimer.h"
#include "foundation/LockedValue.h"
#include "foundation/Task.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

class VirtualClockTest : public ::testing::Test {
 protected:
  Clock::Duration elapsed() const { return clock.now() - start; }

  VirtualClock clock;
  ScopedClock scoped{clock};
  const Clock::TimePoint start = clock.now();
};

TEST_F(VirtualClockTest, FiresDueTimersInDeadlineOrderWithNowAtEachDeadline) {
  std::vector<std::pair<std::string, Clock::Duration>> fired;
  auto record = [&](std::string name) {
    return [&, name] { fired.emplace_back(name, elapsed()); };
  };
  clock.schedule(start + 30s, record("30s"));
  clock.schedule(start + 10s, record("10s first"));
  clock.schedule(start + 20s, record("20s"));
  clock.schedule(start + 10s, record("10s second"));
  clock.schedule(start + 601s, record("601s"));

  clock.advance(600s);

  std::vector<std::pair<std::string, Clock::Duration>> expected{
      {"10s first", 10s}, {"10s second", 10s}, {"20s", 20s}, {"30s", 30s}};
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(elapsed(), 600s);
  EXPECT_EQ(clock.pendingTimers(), 1u);
  EXPECT_EQ(clock.wallNow(), Clock::WallTime{} + std::chrono::seconds(1'700'000'000) + 600s);

  clock.advance(1s);
  ASSERT_EQ(fired.size(), 5u);
  EXPECT_EQ(fired.back(), std::make_pair(std::string("601s"), Clock::Duration(601s)));
}

TEST_F(VirtualClockTest, TimersScheduledByAFiredTimerFireInTheSameStep) {
  std::vector<Clock::Duration> fired;
  clock.schedule(start + 100s, [&] {
    fired.push_back(elapsed());
    clock.schedule(clock.now() + 50s, [&] {
      fired.push_back(elapsed());
      clock.schedule(clock.now() + 500s, [&] { fired.push_back(elapsed()); });
    });
  });
  clock.advance(600s);
  EXPECT_EQ(fired, (std::vector<Clock::Duration>{100s, 150s}));
  EXPECT_EQ(clock.pendingTimers(), 1u);
}

TEST_F(VirtualClockTest, CancelRemovesOnlyTimersNotYetFired) {
  bool fired = false;
  auto early = clock.schedule(start + 1s, [] {});
  auto late = clock.schedule(start + 2s, [&] { fired = true; });
  clock.advance(1s);
  EXPECT_FALSE(clock.cancel(early));
  EXPECT_TRUE(clock.cancel(late));
  EXPECT_FALSE(clock.cancel(late));
  clock.advance(10s);
  EXPECT_FALSE(fired);
}

TEST(ScopedClock, InstallsAndRestoresNestedClocks) {
  Clock& before = Clock::current();
  VirtualClock outer, inner;
  {
    ScopedClock a(outer);
    EXPECT_EQ(&Clock::current(), &outer);
    {
      ScopedClock b(inner);
      EXPECT_EQ(&Clock::current(), &inner);
    }
    EXPECT_EQ(&Clock::current(), &outer);
  }
  EXPECT_EQ(&Clock::current(), &before);
  EXPECT_EQ(&before, &Clock::system());
}

TEST_F(VirtualClockTest, SleepEndsOnlyWhenTheClockReachesTheDeadline) {
  auto slept = std::async(std::launch::async, [&] { return clock.sleepFor(100s); });
  ASSERT_TRUE(clock.waitForPendingTimers(1));
  clock.advance(99s);
  EXPECT_EQ(slept.wait_for(0s), std::future_status::timeout);
  clock.advance(1s);
  EXPECT_TRUE(slept.get());
}

TEST_F(VirtualClockTest, StopEndsASleepAtOnceAndCancelsItsTimer) {
  std::stop_source stop;
  auto slept = std::async(std::launch::async, [&] { return clock.sleepFor(1h, stop.get_token()); });
  ASSERT_TRUE(clock.waitForPendingTimers(1));
  stop.request_stop();
  EXPECT_FALSE(slept.get());
  EXPECT_EQ(clock.pendingTimers(), 0u);
  EXPECT_EQ(elapsed(), 0s);

  EXPECT_FALSE(clock.sleepFor(1s, stop.get_token())) << "already stopped: no sleep at all";
  EXPECT_TRUE(clock.sleepFor(0s)) << "a deadline already reached needs no timer";
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// The whole kit's timed work goes through the clock: advancing ten minutes
// runs delayed blocks and timer ticks in time order and wakes sleepers, on
// the test's thread and without waiting in real time.
TEST_F(VirtualClockTest, AdvancingTenMinutesFiresDelayedBlocksTicksAndSleepsInTimeOrder) {
  DispatchQueue queue("com.quendix.test.clock");
  std::vector<std::string> log;  // touched on `queue` only
  queue.asyncAfter(300s, [&] { log.push_back("after 300"); });
  queue.asyncAfter(90s, [&] { log.push_back("after 90"); });
  queue.asyncAfter(601s, [&] { log.push_back("after 601"); });
  int ticks = 0;
  DispatchTimer timer(queue, 120s, 1s, [&] { log.push_back("tick " + std::to_string(++ticks)); });
  timer.start();

  std::vector<std::future<bool>> sleepers;
  for (auto d : {450s, 50s, 150s, 700s}) {
    sleepers.push_back(std::async(std::launch::async, [d] { return Task<>::sleep(d, {}); }));
  }
  ASSERT_TRUE(clock.waitForPendingTimers(3 + 1 + 4));

  clock.advance(600s);
  queue.sync([] {});

  EXPECT_EQ(log, (std::vector<std::string>{"after 90", "tick 1", "tick 2", "after 300", "tick 3",
                                           "tick 4", "tick 5"}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(sleepers[i].get()) << "sleeper " << i;
  EXPECT_EQ(sleepers[3].wait_for(0s), std::future_status::timeout);

  timer.cancel();
  clock.advance(100s);
  EXPECT_TRUE(sleepers[3].get());
  queue.sync([] {});
  EXPECT_EQ(log.back(), "after 601");
}

TEST(SystemClock, FiresPastDeadlinesInOrderAndCancelsFutureOnes) {
  Clock& clock = Clock::system();
  LockedValue<std::vector<int>> fired;
  std::promise<void> done;
  auto now = clock.now();
  // Hold the timer thread so the timers below are all queued before any fires.
  std::promise<void> release;
  clock.schedule(now - 10s, [held = release.get_future().share()] { held.wait(); });
  auto far = clock.schedule(now + 1h, [&] { fired.withLock([](auto& f) { f.push_back(99); }); });
  clock.schedule(now - 1s, [&] { fired.withLock([](auto& f) { f.push_back(3); }); });
  clock.schedule(now - 3s, [&] { fired.withLock([](auto& f) { f.push_back(1); }); });
  clock.schedule(now - 2s, [&] { fired.withLock([](auto& f) { f.push_back(2); }); });
  clock.schedule(now, [&] { done.set_value(); });
  release.set_value();
  done.get_future().wait();
  EXPECT_EQ(fired.get(), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(clock.cancel(far));
}

TEST(SystemClock, StopEndsARealSleepAtOnce) {
  std::stop_source stop;
  auto slept = std::async(std::launch::async,
                          [&] { return Clock::system().sleepFor(1h, stop.get_token()); });
  stop.request_stop();
  EXPECT_FALSE(slept.get());  // a sleep that ignored the stop would hang here
}

}  // namespace
}  // namespace quendix
