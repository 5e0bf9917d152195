#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

#include "foundation/DispatchSemaphore.h"
#include "foundation/Task.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

TEST(Task, HandsBackTheValueOrTheException) {
  EXPECT_EQ(Task<int>::detached([](std::stop_token) { return 42; }).value(), 42);

  auto failing = Task<int>::detached([](std::stop_token) -> int { throw Error("No network"); });
  EXPECT_THROW(failing.value(), Error);
  EXPECT_TRUE(failing.isFinished());

  std::atomic<bool> ran{false};
  Task<>::detached([&](std::stop_token) { ran = true; }).value();
  EXPECT_TRUE(ran.load());
  EXPECT_THROW(Task<>::detached([](std::stop_token) { throw std::runtime_error("x"); }).value(),
               std::runtime_error);
}

TEST(Task, CancellationErrorSaysTheOperationWasCancelled) {
  EXPECT_EQ(CancellationError().errorDescription(), "The operation was cancelled.");
  std::stop_source stop;
  EXPECT_NO_THROW(checkCancellation(stop.get_token()));
  stop.request_stop();
  EXPECT_THROW(checkCancellation(stop.get_token()), CancellationError);
}

// A task sleeping an hour must end as soon as it is cancelled, on the
// virtual clock (without advancing it) and on the real one.
TEST(Task, CancelCutsASleepShortAtOnce) {
  auto sleeper = [](std::stop_token stop) {
    if (!Task<>::sleep(1h, stop)) throw CancellationError();
    return 1;
  };
  {
    VirtualClock clock;
    ScopedClock scoped(clock);
    auto task = Task<int>::detached(sleeper);
    ASSERT_TRUE(clock.waitForPendingTimers(1));
    EXPECT_FALSE(task.isCancelled());
    task.cancel();
    EXPECT_TRUE(task.isCancelled());
    EXPECT_THROW(task.value(), CancellationError);
    EXPECT_EQ(clock.pendingTimers(), 0u) << "the sleep's timer goes with it";
  }
  auto task = Task<int>::detached(sleeper);
  task.cancel();
  EXPECT_THROW(task.value(), CancellationError);  // hangs for an hour if the sleep ignores it
}

TEST(Task, OnFinishReportsTheOutcomeOnceWhetherAddedBeforeOrAfter) {
  DispatchSemaphore release(0);
  auto task = Task<int>::detached([&](std::stop_token) {
    release.wait();
    return 5;
  });
  std::atomic<int> before{0};
  DispatchSemaphore reported(0);
  task.onFinish([&](const Task<int>& t) {
    before += t.value();
    reported.signal();
  });
  release.signal();
  reported.wait();
  int after = 0;
  task.onFinish([&](const Task<int>& t) { after = t.value(); });  // at once, on this thread
  EXPECT_EQ(after, 5);
  EXPECT_EQ(before.load(), 5);
}

TEST(TaskGroup, WaitsForAllAndRethrowsTheFirstRealError) {
  TaskGroup group;
  std::atomic<int> finished{0};
  for (int i = 0; i < 8; ++i) {
    group.add([&](std::stop_token) {
      std::this_thread::yield();
      ++finished;
    });
  }
  group.add([](std::stop_token) { throw CancellationError(); });  // not an error of the group
  group.waitForAll();
  EXPECT_EQ(finished.load(), 8);

  group.add([](std::stop_token) { throw std::runtime_error("upload failed"); });
  EXPECT_THROW(group.waitForAll(), std::runtime_error);
  EXPECT_NO_THROW(group.waitForAll()) << "reported once";
}

TEST(TaskGroup, CancelAllAndDestructionEndSleepingChildren) {
  VirtualClock clock;
  ScopedClock scoped(clock);
  std::atomic<int> cutShort{0};
  auto sleeper = [&](std::stop_token stop) {
    if (!Task<>::sleep(1h, stop)) ++cutShort;
  };
  {
    TaskGroup group;
    for (int i = 0; i < 3; ++i) group.add(sleeper);
    ASSERT_TRUE(clock.waitForPendingTimers(3));
    group.cancelAll();
    group.waitForAll();
    EXPECT_EQ(cutShort.load(), 3);

    group.add(sleeper);  // added after cancelAll: starts cancelled
    group.waitForAll();
    EXPECT_EQ(cutShort.load(), 4);
  }
  {
    TaskGroup group;
    for (int i = 0; i < 3; ++i) group.add(sleeper);
    ASSERT_TRUE(clock.waitForPendingTimers(3));
  }  // destruction cancels and waits
  EXPECT_EQ(cutShort.load(), 7);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// Two callbacks race to resume the same continuation: exactly one wins and
// the waiter sees the winner's outcome.
TEST(Continuation, RacedByTwoThreadsIsResumedExactlyOnce) {
  for (int round = 0; round < 500; ++round) {
    Continuation<int> continuation;
    std::latch go(2);
    std::atomic<int> wins{0};
    std::atomic<int> winner{-1};
    auto racer = [&](int value) {
      go.arrive_and_wait();
      bool won = value == 1 ? continuation.resume(value)
                            : continuation.resume(std::make_exception_ptr(std::runtime_error("2")));
      if (won) {
        ++wins;
        winner = value;
      }
    };
    std::jthread a(racer, 1), b(racer, 2);
    int seen;
    try {
      seen = continuation.await();
    } catch (const std::runtime_error&) {
      seen = 2;
    }
    a.join();
    b.join();
    ASSERT_EQ(wins.load(), 1);
    ASSERT_EQ(seen, winner.load());
    ASSERT_TRUE(continuation.isResumed());
  }
}

TEST(Continuation, AwaitThrowsCancellationWhenStoppedFirst) {
  Continuation<int> continuation;
  std::stop_source stop;
  std::jthread canceller([&] { stop.request_stop(); });
  EXPECT_THROW(continuation.await(stop.get_token()), CancellationError);
  EXPECT_TRUE(continuation.resume(3)) << "a late callback still finds it open, harmlessly";
  EXPECT_FALSE(continuation.resume(4));
}

}  // namespace
}  // namespace quendix
