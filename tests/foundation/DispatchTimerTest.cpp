#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/DispatchSemaphore.h"
#include "foundation/DispatchTimer.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

class DispatchTimerTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  ScopedClock scoped{clock};
  DispatchQueue queue{"com.quendix.test.timer"};
  int ticks = 0;  // touched on `queue` only
  int ticksSoFar() {
    int n = 0;
    queue.sync([&] { n = ticks; });
    return n;
  }
};

TEST_F(DispatchTimerTest, TicksEveryIntervalFromStart) {
  clock.advance(7s);  // the grid starts at `start`, not at the clock's origin
  DispatchTimer timer(queue, 10s, 1s, [&] { ++ticks; });
  clock.advance(100s);
  EXPECT_EQ(ticksSoFar(), 0) << "not started";

  timer.start();
  EXPECT_TRUE(timer.isRunning());
  clock.advance(9s);
  EXPECT_EQ(ticksSoFar(), 0);
  clock.advance(1s);
  EXPECT_EQ(ticksSoFar(), 1);
  clock.advance(600s);
  EXPECT_EQ(ticksSoFar(), 61);
  EXPECT_EQ(clock.pendingTimers(), 1u) << "one armed tick, not a pile of them";
}

TEST_F(DispatchTimerTest, NoHandlerStartsAfterCancelEvenWhenATickIsAlreadyQueued) {
  DispatchTimer timer(queue, 1s, 0s, [&] { ++ticks; });
  timer.start();
  DispatchSemaphore gate(0);
  queue.async([&] { gate.wait(); });  // holds the queue so the tick's block waits in line
  clock.advance(1s);
  timer.cancel();
  EXPECT_FALSE(timer.isRunning());
  gate.signal();
  clock.advance(10s);
  EXPECT_EQ(ticksSoFar(), 0);
  EXPECT_EQ(clock.pendingTimers(), 0u);

  timer.start();  // a cancelled timer can start again, on a new grid
  clock.advance(1s);
  EXPECT_EQ(ticksSoFar(), 1);
}

TEST_F(DispatchTimerTest, HandlerMayDestroyItsOwnTimer) {
  std::unique_ptr<DispatchTimer> timer;
  timer = std::make_unique<DispatchTimer>(queue, 5s, 0s, [&] {
    ++ticks;
    timer.reset();
  });
  timer->start();
  clock.advance(60s);
  EXPECT_EQ(ticksSoFar(), 1);
  queue.sync([&] { EXPECT_EQ(timer, nullptr); });
}

TEST(DispatchTimer, RejectsANonPositiveInterval) {
  DispatchQueue queue("com.quendix.test.timer");
  EXPECT_THROW(DispatchTimer(queue, 0s, 0s, [] {}), std::invalid_argument);
}

}  // namespace
}  // namespace quendix
