// Timed waits of the kit (semaphore, group, continuation) measure their
// time-out on the installed clock: with a virtual clock they expire only
// when the test advances it, however long the real wait.
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "foundation/Clock.h"
#include "foundation/DispatchGroup.h"
#include "foundation/DispatchSemaphore.h"
#include "foundation/Task.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

// One kind of timed wait: `wait` blocks up to a time-out and tells whether
// it was satisfied; `satisfy` is what ends it early.
struct Waitable {
  virtual ~Waitable() = default;
  virtual bool wait(Clock::Duration timeout) = 0;
  virtual void satisfy() = 0;
};

struct SemaphoreWait : Waitable {
  DispatchSemaphore semaphore{0};
  bool wait(Clock::Duration timeout) override { return semaphore.wait(timeout); }
  void satisfy() override { semaphore.signal(); }
};

struct GroupWait : Waitable {
  DispatchGroup group;
  GroupWait() { group.enter(); }
  bool wait(Clock::Duration timeout) override { return group.wait(timeout); }
  void satisfy() override { group.leave(); }
};

struct ContinuationWait : Waitable {
  Continuation<int> continuation;
  bool wait(Clock::Duration timeout) override { return continuation.await(timeout) == 42; }
  void satisfy() override { continuation.resume(42); }
};

struct WaitCase {
  const char* name;
  std::unique_ptr<Waitable> (*make)();
};

class TimedWaitTest : public ::testing::TestWithParam<WaitCase> {
 protected:
  VirtualClock clock;
  ScopedClock scoped{clock};
  std::unique_ptr<Waitable> waitable = GetParam().make();
};

TEST_P(TimedWaitTest, ExpiresOnlyWhenTheVirtualClockPassesTheTimeOut) {
  auto result = std::async(std::launch::async, [&] { return waitable->wait(1h); });
  ASSERT_TRUE(clock.waitForPendingTimers(1));
  clock.advance(1h - 1ns);
  EXPECT_EQ(result.wait_for(0s), std::future_status::timeout);
  clock.advance(1ns);
  EXPECT_FALSE(result.get());  // a time-out on the real clock would hang here
}

TEST_P(TimedWaitTest, EndsEarlyWhenSatisfiedAndDropsItsTimer) {
  auto result = std::async(std::launch::async, [&] { return waitable->wait(1h); });
  ASSERT_TRUE(clock.waitForPendingTimers(1));
  waitable->satisfy();
  EXPECT_TRUE(result.get());
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_P(TimedWaitTest, ZeroTimeOutAnswersAtOnce) {
  EXPECT_FALSE(waitable->wait(0s));
  waitable->satisfy();
  EXPECT_TRUE(waitable->wait(0s));
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// Satisfying and expiring at the same moment: the waiter returns one clear
// answer and nothing is touched after it returns.
TEST_P(TimedWaitTest, SatisfyRacingTheTimeOutGivesOneAnswer) {
  for (int i = 0; i < 100; ++i) {
    auto w = GetParam().make();
    auto result = std::async(std::launch::async, [&] { return w->wait(1s); });
    ASSERT_TRUE(clock.waitForPendingTimers(1));
    auto satisfier = std::async(std::launch::async, [&] { w->satisfy(); });
    clock.advance(1s);
    satisfier.get();
    result.get();
  }
}

INSTANTIATE_TEST_SUITE_P(Kit, TimedWaitTest,
                         ::testing::Values(WaitCase{"semaphore",
                                                    []() -> std::unique_ptr<Waitable> {
                                                      return std::make_unique<SemaphoreWait>();
                                                    }},
                                           WaitCase{"group",
                                                    []() -> std::unique_ptr<Waitable> {
                                                      return std::make_unique<GroupWait>();
                                                    }},
                                           WaitCase{"continuation",
                                                    []() -> std::unique_ptr<Waitable> {
                                                      return std::make_unique<ContinuationWait>();
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DispatchSemaphore, CountsSignalsAndWakesOneWaiterPerSignal) {
  DispatchSemaphore semaphore(2);
  semaphore.wait();
  semaphore.wait();
  auto third = std::async(std::launch::async, [&] { semaphore.wait(); });
  EXPECT_EQ(third.wait_for(0s), std::future_status::timeout);
  semaphore.signal();
  third.get();
}

}  // namespace
}  // namespace quendix
