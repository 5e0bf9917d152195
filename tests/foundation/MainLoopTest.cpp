#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "foundation/DispatchSemaphore.h"
#include "foundation/MainLoop.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

TEST(MainLoop, RunsBlocksPostedFromOtherThreadsOnTheLoopThread) {
  MainLoop loop;
  DispatchQueue worker("com.quendix.test.worker");
  std::vector<int> order;  // touched on the main queue only
  bool wrongThread = false;
  const auto loopThread = std::this_thread::get_id();
  worker.async([&] {
    for (int i = 0; i < 5; ++i) {
      DispatchQueue::main().async([&, i] {
        wrongThread |= std::this_thread::get_id() != loopThread;
        order.push_back(i);
      });
    }
  });
  ASSERT_TRUE(loop.runUntil([&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(wrongThread);
}

TEST(MainLoop, RunUntilGivesUpAfterItsTimeOutWhenTheConditionNeverHolds) {
  MainLoop loop;
  bool ran = false;
  DispatchQueue::main().async([&] { ran = true; });
  EXPECT_FALSE(loop.runUntil([] { return false; }, 0ms));
  EXPECT_TRUE(ran) << "pending blocks run before giving up";
}

TEST(MainLoop, RunPendingRunsWhatBlocksPostUntilTheQueueIsEmpty) {
  MainLoop loop;
  std::vector<int> order;
  DispatchQueue::main().async([&] {
    order.push_back(1);
    DispatchQueue::main().async([&] { order.push_back(3); });
  });
  DispatchQueue::main().async([&] { order.push_back(2); });
  loop.runPending();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// The main thread hops to a worker with `sync`; the worker's block reads
// main-queue state through performOn, which must run inline rather than wait
// for the blocked main thread.
TEST(MainLoop, WorkerHopsBackToTheMainQueueWithoutDeadlock) {
  MainLoop loop;
  DispatchQueue worker("com.quendix.test.worker");
  EXPECT_TRUE(DispatchQueue::main().isCurrent());
  int value = 0;
  worker.sync([&] {
    EXPECT_TRUE(worker.isCurrent());
    value = performOn(DispatchQueue::main(), [] { return 7; });
  });
  EXPECT_EQ(value, 7);

  // From a plain worker block the main queue is not current: performOn
  // hops there and the loop runs it.
  std::atomic<bool> done{false};
  bool mainWasCurrent = false;
  worker.async([&] {
    EXPECT_FALSE(DispatchQueue::main().isCurrent());
    performOn(DispatchQueue::main(), [&] { mainWasCurrent = DispatchQueue::main().isCurrent(); });
    done = true;
  });
  ASSERT_TRUE(loop.runUntil([&] { return done.load(); }));
  EXPECT_TRUE(mainWasCurrent);
}

// An outside event loop: the hook only asks it to come back, and it drains
// on its own thread.
TEST(MainQueue, WakeHookAsksTheOutsideLoopToDrain) {
  DispatchSemaphore woken(0);
  std::atomic<int> wakes{0};
  DispatchQueue::setMainQueueWakeHook([&] {
    wakes.fetch_add(1);
    woken.signal();
  });
  const auto loopThread = std::this_thread::get_id();
  std::vector<int> order;
  bool onLoopThread = false;
  std::thread poster([&] {
    DispatchQueue::main().async([&] {
      onLoopThread = std::this_thread::get_id() == loopThread && DispatchQueue::main().isCurrent();
      order.push_back(1);
      DispatchQueue::main().async([&] { order.push_back(2); });
    });
  });
  poster.join();
  woken.wait();
  EXPECT_EQ(DispatchQueue::drainMainQueue(), 1u) << "only the blocks pending on entry";
  EXPECT_TRUE(onLoopThread);
  woken.wait();  // the block it posted woke the loop again
  EXPECT_EQ(DispatchQueue::drainMainQueue(), 1u);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(wakes.load(), 2);
  EXPECT_EQ(DispatchQueue::drainMainQueue(), 0u);
  DispatchQueue::setMainQueueWakeHook(nullptr);
}

}  // namespace
}  // namespace quendix
